#include "engine/detail/quad.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Relative tolerance for "no rotation": far below a pixel at design sizes, and loose enough that
// float noise (a turn by 360 degrees) still takes the straight path.
constexpr float kTolerance = 1e-4f;
// A picture skewed so little that drawing it turned instead moves its corners by no more than
// this (in pixels) is drawn turned: a parent scaled unevenly by a breathing animation skews its
// turned children by a fraction of a degree, and SDL's triangles cost several times a turned copy.
constexpr float kMaxSkewPixels = 0.5f;

// Scaling design points to an output of another size leaves edges a float's error off a whole
// pixel (299.99998 for 300), and SDL cuts toward zero: such an edge is taken as the whole pixel,
// so that a picture reaching the output's edge reaches it.
float snapped(float v) {
  float whole = std::round(v);
  return std::abs(v - whole) <= 1e-3f ? whole : v;
}

QuadPlacement straight(Vec2 origin, Vec2 across, Vec2 down, Size size) {
  QuadPlacement q;
  q.kind = QuadPlacement::Straight;
  float w = across.x * size.width, h = down.y * size.height;
  q.flipX = w < 0;
  q.flipY = h < 0;
  float left = snapped(q.flipX ? origin.x + w : origin.x);
  float top = snapped(q.flipY ? origin.y + h : origin.y);
  q.x = left, q.y = top;
  q.w = snapped(left + std::abs(w)) - left;
  q.h = snapped(top + std::abs(h)) - top;
  return q;
}

QuadPlacement turned(Vec2 centre, Vec2 across, Vec2 down, Size size) {
  QuadPlacement q;
  q.kind = QuadPlacement::Turned;
  // A mirror image has a negative determinant; draw it flipped vertically, then turned.
  q.flipY = across.x * down.y - across.y * down.x < 0;
  q.w = std::hypot(across.x, across.y) * size.width;
  q.h = std::hypot(down.x, down.y) * size.height;
  q.x = centre.x - q.w / 2;
  q.y = centre.y - q.h / 2;
  q.degrees = std::atan2(across.y, across.x) * 180.0 / M_PI;
  return q;
}

struct Bounds {
  float left, top, right, bottom;
};

Bounds boundsOf(const Vec2 (&corners)[4]) {
  Bounds b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& c : corners) {
    b.left = std::min(b.left, c.x), b.right = std::max(b.right, c.x);
    b.top = std::min(b.top, c.y), b.bottom = std::max(b.bottom, c.y);
  }
  return b;
}
}  // namespace

bool beyondReach(const Vec2 (&corners)[4]) {
  for (const Vec2& c : corners) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return true;
  }
  Bounds b = boundsOf(corners);
  return b.right - b.left > kMaxQuadExtent || b.bottom - b.top > kMaxQuadExtent;
}

bool outsideFrame(const QuadPlacement& q, int width, int height) {
  if (q.kind == QuadPlacement::Empty) return true;
  constexpr float kMargin = 2;  // pixels
  Bounds b = boundsOf(q.corners);
  return b.right < -kMargin || b.bottom < -kMargin || b.left > width + kMargin ||
         b.top > height + kMargin;
}

QuadPlacement placeQuad(const Affine& t, Size size) {
  // The picture's own axes in pixels: rightwards along its rows, downwards along its columns.
  Vec2 across{t.a, t.b}, down{-t.c, -t.d};
  float lenAcross = std::hypot(across.x, across.y), lenDown = std::hypot(down.x, down.y);
  if (size.width <= 0 || size.height <= 0 || lenAcross == 0 || lenDown == 0) return {};
  Vec2 topLeft = t.apply({0, size.height});
  QuadPlacement q;
  // The sine of the skew, times the picture's longer side in pixels: how far the turned copy
  // puts the far corners from the skewed ones.
  float dot = across.x * down.x + across.y * down.y;
  float skewPixels = std::abs(dot) / (lenAcross * lenDown) *
                     std::max(lenAcross * size.width, lenDown * size.height);
  if (std::abs(across.y) <= kTolerance * lenAcross && std::abs(down.x) <= kTolerance * lenDown) {
    q = straight(topLeft, across, down, size);
  } else if (skewPixels <= kMaxSkewPixels) {
    q = turned(t.apply({size.width / 2, size.height / 2}), across, down, size);
  } else {
    q.kind = QuadPlacement::Warped;
  }
  q.corners[0] = topLeft;
  q.corners[1] = t.apply({size.width, size.height});
  q.corners[2] = t.apply({size.width, 0});
  q.corners[3] = t.apply({0, 0});
  if (beyondReach(q.corners)) return {};
  return q;
}

}  // namespace engine
