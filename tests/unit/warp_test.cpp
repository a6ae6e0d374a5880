#include "engine/detail/warp.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace engine;

namespace {

struct Surface {
  SDL_Surface* s;
  explicit Surface(SDL_Surface* owned) : s(owned) {}
  Surface(int w, int h, const std::function<uint32_t(int, int)>& pixel)
      : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        at(x, y) = pixel(x, y);
  }
  ~Surface() { SDL_FreeSurface(s); }
  uint32_t& at(int x, int y) const {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
  }
};

// Every texel its own colour, opaque, with a clear column down the middle.
uint32_t patterned(int x, int y) {
  if (x == 5) return 0;
  return 0xff000000u | static_cast<uint32_t>(x * 23) << 16 | static_cast<uint32_t>(y * 31) << 8 |
         static_cast<uint32_t>((x * y * 7) & 0xff);
}

// A warp that only moves or quarter-turns the picture lands every texel on one pixel, unmixed.
TEST(Warp, WholeTurnsAndMirrorsMoveTexelsWithoutMixingThem) {
  const int w = 12, h = 8;
  Surface picture(w, h, patterned);
  struct Case {
    const char* name;
    Vec2 topLeft, topRight, bottomLeft;
    std::function<std::pair<int, int>(int, int)> place;  // texel to frame pixel
  };
  const Case cases[] = {
      {"moved",
       {3, 4},
       {15, 4},
       {3, 12},
       [](int x, int y) {
         return std::pair{x + 3, y + 4};
       }},
      {"a quarter turn clockwise",
       {10, 2},
       {10, 14},
       {2, 2},
       [](int x, int y) {
         return std::pair{9 - y, x + 2};
       }},
      {"mirrored",
       {20, 0},
       {8, 0},
       {20, 8},
       [](int x, int y) {
         return std::pair{19 - x, y};
       }},
      {"upside down",
       {0, 8},
       {12, 8},
       {0, 0},
       [](int x, int y) {
         return std::pair{x, 7 - y};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WarpedPicture out = warpPicture(picture.s, c.topLeft, c.topRight, c.bottomLeft);
    ASSERT_NE(out.pixels, nullptr);
    Surface warped(out.pixels);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        auto [px, py] = c.place(x, y);
        ASSERT_EQ(warped.at(px - out.x, py - out.y), picture.at(x, y)) << x << "," << y;
      }
    }
  }
}

// A quarter turn as sines and cosines give it is not quite upright: along one axis the picture
// moves by a hair a pixel, which must not push the ends of a row past what an int holds.
TEST(Warp, AQuarterTurnWorkedOutInFloatsCoversTheWholePicture) {
  const int w = 720, h = 24;
  Surface picture(w, h, [](int, int) { return 0xff336699u; });
  float c = std::cos(1.5707964f), s = std::sin(1.5707964f);  // c is about -4e-8
  WarpedPicture out = warpPicture(picture.s, {0, 0}, {w * c, w * s}, {-h * s, h * c});
  ASSERT_NE(out.pixels, nullptr);
  Surface warped(out.pixels);
  int covered = 0;
  for (int y = 0; y < warped.s->h; ++y)
    for (int x = 0; x < warped.s->w; ++x)
      covered += warped.at(x, y) == 0xff336699u;
  EXPECT_GE(covered, (w - 2) * (h - 2));
}

// Turned by any angle, a picture keeps its colours: its see-through texels lend the mix no
// black, however much of a pixel they cover, and no pixel far from it is touched.
TEST(Warp, SeeThroughTexelsLendNoDarkRim) {
  // An orange square, clear around a solid middle, and half see-through between.
  Surface picture(16, 16, [](int x, int y) {
    bool middle = x >= 4 && x < 12 && y >= 4 && y < 12;
    bool ring = x >= 2 && x < 14 && y >= 2 && y < 14;
    return middle ? 0xffff8000u : ring ? 0x80ff8000u : 0u;
  });
  for (float degrees : {0.0f, 7.5f, 30.0f, 45.0f, 81.0f}) {
    SCOPED_TRACE(degrees);
    float r = degrees * 3.14159265f / 180, c = std::cos(r) * 16, s = std::sin(r) * 16;
    WarpedPicture out =
        warpPicture(picture.s, {20.3f, 10.6f}, {20.3f + c, 10.6f + s}, {20.3f - s, 10.6f + c});
    ASSERT_NE(out.pixels, nullptr);
    Surface warped(out.pixels);
    int opaque = 0;
    for (int y = 0; y < warped.s->h; ++y) {
      for (int x = 0; x < warped.s->w; ++x) {
        uint32_t p = warped.at(x, y);
        if (p >> 24 == 0) continue;
        opaque += p >> 24 == 0xff;
        EXPECT_EQ(p & 0xffffff, 0xff8000u) << x << "," << y << " alpha " << (p >> 24);
      }
    }
    EXPECT_GE(opaque, 40);  // the solid middle stays solid
  }
}

// Corners that make no area draw nothing, and so does a picture of another pixel format.
TEST(Warp, NoAreaOrAnUnknownFormatGivesNoPicture) {
  Surface picture(4, 4, patterned);
  EXPECT_EQ(warpPicture(picture.s, {0, 0}, {4, 0}, {8, 0}).pixels, nullptr);
  EXPECT_EQ(warpPicture(nullptr, {0, 0}, {4, 0}, {0, 4}).pixels, nullptr);
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
  EXPECT_EQ(warpPicture(rgb, {0, 0}, {4, 0}, {0, 4}).pixels, nullptr);
  SDL_FreeSurface(rgb);
}

}  // namespace
