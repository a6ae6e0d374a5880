#pragma once
// A picture drawn through any turn, mirror, stretch or skew, into a picture of its own that a
// plain copy then blends onto the frame. SDL's software renderer turns a picture by stretching
// it, turning the result and allocating a surface for each step, and skews one by filling
// triangles a pixel at a time with the nearest texel; both cost it tens of nanoseconds a pixel,
// and the triangles look jagged. Here each pixel is sampled once, filtered between its four
// nearest texels (weighted by their alpha, so that clear texels lend no dark rim), several times
// faster and smoother.
#include "engine/geometry.h"

struct SDL_Surface;

namespace engine {

struct WarpedPicture {
  SDL_Surface* pixels = nullptr;  // ARGB with straight alpha; the caller frees it
  int x = 0, y = 0;               // where its top left lands, in whole pixels
};

// `corners` are where the picture's top-left, top-right and bottom-left pixel corners land, in
// pixels of the frame (y down). Null pixels when the picture or SDL's memory fails, or the
// corners make no area.
WarpedPicture warpPicture(const SDL_Surface* picture, Vec2 topLeft, Vec2 topRight, Vec2 bottomLeft);

}  // namespace engine
