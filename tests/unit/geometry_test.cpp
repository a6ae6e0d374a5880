/*
 * Checks the affine transform: an inverse undoes a composed transform, and rotation takes degrees,
 * so 90 carries (0, 1) to (1, 0).
 */
#include "engine/geometry.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Affine, InverseUndoesRotationScaleAndTranslation) {
  Affine t = Affine::translation(30, -12) * Affine::rotation(37) * Affine::scaling(2, 0.5f);
  Vec2 p{11, 7};
  Vec2 back = t.inverse().apply(t.apply(p));
  EXPECT_NEAR(back.x, p.x, 1e-4);
  EXPECT_NEAR(back.y, p.y, 1e-4);
}

TEST(Affine, PositiveRotationTurnsClockwise) {
  Vec2 up = Affine::rotation(90).apply({0, 1});
  EXPECT_NEAR(up.x, 1, 1e-6);
  EXPECT_NEAR(up.y, 0, 1e-6);
}
