#pragma once
// Where a picture's rectangle lands on the pixel grid, sorted by the cheapest SDL call that draws
// it exactly: a plain (possibly mirrored) copy, a copy turned about its centre, or two triangles.
#include "engine/geometry.h"

namespace engine {

struct QuadPlacement {
  enum Kind { Empty, Straight, Turned, Warped } kind = Empty;
  // Straight and Turned: the destination before turning, in pixels (y down).
  float x = 0, y = 0, w = 0, h = 0;
  double degrees = 0;  // Turned: clockwise on screen about the destination's centre
  bool flipX = false, flipY = false;
  // Where the picture's top-left, top-right, bottom-right and bottom-left corners land (set for
  // every kind but Empty).
  Vec2 corners[4];
};

// A quad whose corners spread wider or taller than this many pixels (or are not finite) is left
// out: it is no picture anyone made, and SDL's software renderer allocates scratch surfaces the
// size of what it scales or turns, which for such a quad would be gigabytes.
constexpr float kMaxQuadExtent = 4096;
bool beyondReach(const Vec2 (&corners)[4]);

// Whether the quad lies wholly outside a frame of this many pixels, by more than SDL's rounding
// of a destination could bring back in: drawing it would show nothing, however SDL went about it.
bool outsideFrame(const QuadPlacement& q, int width, int height);

// `toPixels` maps content space (y up, the picture's top row at y = size.height) to pixels.
QuadPlacement placeQuad(const Affine& toPixels, Size size);  // Empty when beyond reach

}  // namespace engine
