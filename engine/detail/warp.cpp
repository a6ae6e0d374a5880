#include "engine/detail/warp.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// Fractions of a texel in 1/65536ths, so that a row's sample points advance by whole numbers.
constexpr int kShift = 16;
constexpr float kOne = 1 << kShift;

// The columns x0 .. x1 (inclusive) where a coordinate starting at `start` and moving `step` a
// pixel stays within (low, high), narrowed from what they were.
void narrow(float start, float step, float low, float high, int& x0, int& x1) {
  if (step == 0) {
    if (start <= low || start >= high) x1 = x0 - 1;
    return;
  }
  // A step of almost nothing (a quarter turn worked out in floats) puts the ends far beyond any
  // int; what is beyond the row is as good as the row's end.
  constexpr float kFar = 1 << 20;
  float a = (low - start) / step, b = (high - start) / step;
  if (a > b) std::swap(a, b);
  x0 = std::max(x0, static_cast<int>(std::floor(std::clamp(a, -kFar, kFar))));
  x1 = std::min(x1, static_cast<int>(std::ceil(std::clamp(b, -kFar, kFar))));
}

struct Source {
  const uint32_t* pixels;
  int pitch, w, h;  // pitch in pixels
  uint32_t at(int x, int y) const {
    return x >= 0 && y >= 0 && x < w && y < h ? pixels[y * pitch + x] : 0;
  }
};

// Four opaque texels mixed by weights that make 256, two channels to an operation.
uint32_t mixOpaque(const uint32_t (&t)[4], const uint32_t (&w)[4]) {
  uint32_t rb = (t[0] & 0xff00ff) * w[0] + (t[1] & 0xff00ff) * w[1] + (t[2] & 0xff00ff) * w[2] +
                (t[3] & 0xff00ff) * w[3];
  uint32_t ag = (t[0] >> 8 & 0xff00ff) * w[0] + (t[1] >> 8 & 0xff00ff) * w[1] +
                (t[2] >> 8 & 0xff00ff) * w[2] + (t[3] >> 8 & 0xff00ff) * w[3];
  return (rb >> 8 & 0xff00ff) | (ag & 0xff00ff00);
}

// Where some of the four texels are see-through, each lends its colour by its share of the
// alpha, so that clear texels (whose colour is no colour at all) lend none.
uint32_t mixByAlpha(const uint32_t (&texel)[4], const uint32_t (&weight)[4]) {
  uint32_t alpha = 0, r = 0, g = 0, b = 0;  // alpha up to 256 * 255, colours 255 times that
  for (int i = 0; i < 4; ++i) {
    uint32_t wa = weight[i] * (texel[i] >> 24);
    alpha += wa;
    r += wa * (texel[i] >> 16 & 0xff);
    g += wa * (texel[i] >> 8 & 0xff);
    b += wa * (texel[i] & 0xff);
  }
  if (alpha == 0) return 0;
  float per = 1.0f / static_cast<float>(alpha);
  auto channel = [per](uint32_t sum) {
    return std::min(static_cast<uint32_t>(static_cast<float>(sum) * per + 0.5f), 255u);
  };
  uint32_t a8 = std::min((alpha + 128) >> 8, 255u);
  return a8 << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The four texels around a sample point, filtered by its place between them in 1/256ths.
uint32_t sample(const Source& s, int sx, int sy) {
  int x = sx >> kShift, y = sy >> kShift;
  uint32_t fx = (sx >> (kShift - 8)) & 0xff, fy = (sy >> (kShift - 8)) & 0xff;
  uint32_t texel[4];
  if (static_cast<unsigned>(x) < static_cast<unsigned>(s.w - 1) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(s.h - 1)) {
    const uint32_t* p = s.pixels + y * s.pitch + x;
    texel[0] = p[0], texel[1] = p[1], texel[2] = p[s.pitch], texel[3] = p[s.pitch + 1];
  } else {
    texel[0] = s.at(x, y), texel[1] = s.at(x + 1, y);
    texel[2] = s.at(x, y + 1), texel[3] = s.at(x + 1, y + 1);
  }
  uint32_t all = texel[0] & texel[1] & texel[2] & texel[3];
  uint32_t any = texel[0] | texel[1] | texel[2] | texel[3];
  if (any >> 24 == 0) return 0;
  uint32_t top = (256 - fx) * (256 - fy) >> 8, right = fx * (256 - fy) >> 8;
  uint32_t below = (256 - fx) * fy >> 8;
  uint32_t weight[4] = {top, right, below, 256 - top - right - below};  // one whole texel
  return all >> 24 == 0xff ? mixOpaque(texel, weight) : mixByAlpha(texel, weight);
}

}  // namespace

WarpedPicture warpPicture(const SDL_Surface* picture, Vec2 topLeft, Vec2 topRight,
                          Vec2 bottomLeft) {
  if (!picture || picture->format->format != SDL_PIXELFORMAT_ARGB8888 || picture->w <= 0 ||
      picture->h <= 0) {
    return {};
  }
  // Picture pixels to frame pixels, and back.
  Vec2 across = (topRight - topLeft) * (1.0f / picture->w);
  Vec2 down = (bottomLeft - topLeft) * (1.0f / picture->h);
  Affine toFrame{across.x, across.y, down.x, down.y, topLeft.x, topLeft.y};
  if (toFrame.a * toFrame.d - toFrame.b * toFrame.c == 0) return {};
  Affine toPicture = toFrame.inverse();

  Vec2 bottomRight = topRight + (bottomLeft - topLeft);
  float left = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
  float right = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
  float top = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
  float bottom = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
  WarpedPicture out;
  out.x = static_cast<int>(std::floor(left)) - 1;
  out.y = static_cast<int>(std::floor(top)) - 1;
  int w = static_cast<int>(std::ceil(right)) + 1 - out.x;
  int h = static_cast<int>(std::ceil(bottom)) + 1 - out.y;
  out.pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out.pixels) return {};

  Source src{static_cast<const uint32_t*>(picture->pixels), picture->pitch / 4, picture->w,
             picture->h};
  // Texel centres sit at half texels: a sample point half a texel in is that texel alone.
  for (int y = 0; y < h; ++y) {
    Vec2 first = toPicture.apply({out.x + 0.5f, out.y + y + 0.5f}) - Vec2{0.5f, 0.5f};
    int x0 = 0, x1 = w - 1;
    narrow(first.x, toPicture.a, -1, static_cast<float>(src.w), x0, x1);
    narrow(first.y, toPicture.b, -1, static_cast<float>(src.h), x0, x1);
    x0 = std::max(x0, 0), x1 = std::min(x1, w - 1);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out.pixels->pixels) +
                                            y * out.pixels->pitch);
    int sx = static_cast<int>(std::lround((first.x + toPicture.a * x0) * kOne));
    int sy = static_cast<int>(std::lround((first.y + toPicture.b * x0) * kOne));
    int stepX = static_cast<int>(std::lround(toPicture.a * kOne));
    int stepY = static_cast<int>(std::lround(toPicture.b * kOne));
    for (int x = x0; x <= x1; ++x, sx += stepX, sy += stepY)
      row[x] = sample(src, sx, sy);
  }
  return out;
}

}  // namespace engine
