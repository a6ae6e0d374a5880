#include "engine/detail/quad.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Design points to pixels of the 640 x 960 frame, as the renderer maps them.
const Affine kToPixels{1, 0, 0, -1, 0, 960};

struct SkewCase {
  const char* name;
  float parentScaleY, degrees;
  Size size;
  QuadPlacement::Kind kind;
};

// Where the corners of a turned placement land: its rectangle turned about its centre.
Vec2 turnedCorner(const QuadPlacement& q, int corner) {
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  float r = static_cast<float>(q.degrees * M_PI / 180);
  float dx = sx[corner] * q.w / 2, dy = sy[corner] * q.h / 2;
  return {q.x + q.w / 2 + dx * std::cos(r) - dy * std::sin(r),
          q.y + q.h / 2 + dx * std::sin(r) + dy * std::cos(r)};
}

// A parent scaled unevenly skews a turned child. A skew too small to move a corner by half a
// pixel is drawn as a turned copy, whose corners then stay within that of the true ones; a
// larger one, on a longer picture or from a stronger squash, keeps the exact triangles.
TEST(PlaceQuad, SlightSkewIsDrawnTurnedAndLargerSkewAsTriangles) {
  const SkewCase cases[] = {
      {"unturned", 1, 0, {100, 100}, QuadPlacement::Straight},
      {"turned, no skew", 1, 30, {100, 100}, QuadPlacement::Turned},
      {"breathing parent, short picture", 1.005f, 21, {40, 140}, QuadPlacement::Turned},
      {"breathing parent, long picture", 1.005f, 21, {300, 300}, QuadPlacement::Warped},
      {"squashed parent", 0.5f, 45, {32, 32}, QuadPlacement::Warped},
  };
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.name);
    Affine t = kToPixels * Affine::translation(300, 400) * Affine::scaling(1, c.parentScaleY) *
               Affine::rotation(c.degrees);
    QuadPlacement q = placeQuad(t, c.size);
    EXPECT_EQ(q.kind, c.kind);
    if (q.kind != QuadPlacement::Turned) continue;
    for (int corner = 0; corner < 4; ++corner) {
      Vec2 drawn = turnedCorner(q, corner), exact = q.corners[corner];
      EXPECT_LE(std::hypot(drawn.x - exact.x, drawn.y - exact.y), 0.5f) << "corner " << corner;
    }
  }
}

}  // namespace
