#pragma once
// Where a picture's rectangle lands on the pixel grid, sorted by the cheapest SDL call that draws
// it exactly: a plain (possibly mirrored) copy, a copy turned about its centre, or two triangles.
#include <vector>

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

// `toPixels` maps content space (y up, the picture's top row at y = size.height) to pixels.
QuadPlacement placeQuad(const Affine& toPixels, Size size);

// A corner of a drawn polygon: where it lands in pixels, and the point of the picture it shows
// (u across, v down, each 0..1 from the picture's top-left corner).
struct QuadVertex {
  Vec2 at;
  Vec2 uv;
};

// SDL's software renderer paints a stretched picture whole before it clips it to the frame, so a
// picture stretched far past the frame is cut to `bounds` (pixels) first, by one of these.

// Whether every corner of the quad (not Empty) lies inside `bounds`.
bool quadWithin(const QuadPlacement& q, const Rect& bounds);

// The part of the quad (not Empty) inside `bounds`: a convex polygon of up to eight corners, in
// order round its edge; none when no part is inside or a corner is not finite.
std::vector<QuadVertex> clipQuad(const QuadPlacement& q, const Rect& bounds);

// A copy of whole texels of a picture: the source rectangle in texels (y down) and where it goes
// in pixels, mirrored as the quad is.
struct TexelCopy {
  int sx = 0, sy = 0, sw = 0, sh = 0;
  float x = 0, y = 0, w = 0, h = 0;
};
// The copies that draw the part of a Straight quad inside `bounds`, for a picture of texW x texH
// texels. Each stays within twice the size of the bounds: where one texel is larger than that,
// it is copied alone, onto only its visible part.
std::vector<TexelCopy> cutStraight(const QuadPlacement& q, int texW, int texH, const Rect& bounds);

}  // namespace engine
