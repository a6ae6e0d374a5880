#include "engine/quad.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine {
namespace {
// Relative tolerance for "no rotation" and "no skew": far below a pixel at design sizes, and
// loose enough that float noise (a turn by 360 degrees) still takes the cheap path.
constexpr float kTolerance = 1e-4f;

QuadPlacement straight(Vec2 origin, Vec2 across, Vec2 down, Size size) {
  QuadPlacement q;
  q.kind = QuadPlacement::Straight;
  float w = across.x * size.width, h = down.y * size.height;
  q.flipX = w < 0;
  q.flipY = h < 0;
  q.x = q.flipX ? origin.x + w : origin.x;
  q.y = q.flipY ? origin.y + h : origin.y;
  q.w = std::abs(w);
  q.h = std::abs(h);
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
// One Sutherland-Hodgman pass: keeps the side of the line where inside(vertex) holds, cutting
// each edge that crosses it at the point where `along` reaches `edge`.
template <class Inside, class Along>
std::vector<QuadVertex> keep(const std::vector<QuadVertex>& poly, Inside inside, Along along,
                             float edge) {
  std::vector<QuadVertex> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const QuadVertex& a = poly[i];
    const QuadVertex& b = poly[(i + 1) % poly.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) == inside(b)) continue;
    float t = (edge - along(a)) / (along(b) - along(a));
    Vec2 uv = a.uv + (b.uv - a.uv) * t;
    // Rounding must not carry a picture coordinate past its edge, which SDL refuses.
    uv = {std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)};
    out.push_back({a.at + (b.at - a.at) * t, uv});
  }
  return out;
}
// One axis of a straight copy: texels [src, src + count) drawn over [at, at + length) pixels.
struct Span {
  int src = 0, count = 0;
  float at = 0, length = 0;
};

// The spans that draw the part of a picture `texels` wide, drawn over [at, at + length) (the
// first texel at the far end when flipped), that lies within [low, high].
std::vector<Span> spans(float at, float length, bool flip, int texels, float low, float high) {
  float from = std::max(at, low), to = std::min(at + length, high);
  if (!(from < to) || texels <= 0) return {};
  float perTexel = length / texels;
  auto texelAt = [&](float x) { return (flip ? at + length - x : x - at) / perTexel; };
  auto edgeOf = [&](int k) { return flip ? at + length - k * perTexel : at + k * perTexel; };
  float t0 = texelAt(from), t1 = texelAt(to);
  int first = std::clamp(static_cast<int>(std::floor(std::min(t0, t1))), 0, texels - 1);
  int last = std::clamp(static_cast<int>(std::ceil(std::max(t0, t1))), first + 1, texels);
  std::vector<Span> out;
  auto add = [&](int k, int count, float a, float b) {
    out.push_back({k, count, std::min(a, b), std::abs(b - a)});
  };
  if ((last - first) * perTexel <= 2 * (high - low)) {
    add(first, last - first, edgeOf(first), edgeOf(last));
    return out;
  }
  // Texels larger than the bounds: at most a few show, each on its visible part only.
  for (int k = first; k < last; ++k)
    add(k, 1, std::clamp(edgeOf(k), from, to), std::clamp(edgeOf(k + 1), from, to));
  return out;
}

}  // namespace

std::vector<TexelCopy> cutStraight(const QuadPlacement& q, int texW, int texH, const Rect& bounds) {
  std::vector<TexelCopy> out;
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.w) || !std::isfinite(q.h))
    return out;
  for (const Span& x : spans(q.x, q.w, q.flipX, texW, bounds.minX(), bounds.maxX())) {
    for (const Span& y : spans(q.y, q.h, q.flipY, texH, bounds.minY(), bounds.maxY()))
      out.push_back({x.src, y.src, x.count, y.count, x.at, y.at, x.length, y.length});
  }
  return out;
}

bool quadWithin(const QuadPlacement& q, const Rect& bounds) {
  return std::all_of(std::begin(q.corners), std::end(q.corners),
                     [&bounds](Vec2 p) { return bounds.contains(p); });
}

std::vector<QuadVertex> clipQuad(const QuadPlacement& q, const Rect& bounds) {
  static constexpr Vec2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<QuadVertex> poly;
  // A corner at infinity (a scale beyond float) leaves nothing to cut from.
  for (Vec2 p : q.corners) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return poly;
  }
  for (int i = 0; i < 4; ++i)
    poly.push_back({q.corners[i], kUv[i]});
  auto x = [](const QuadVertex& v) { return v.at.x; };
  auto y = [](const QuadVertex& v) { return v.at.y; };
  poly = keep(
      poly, [&](const QuadVertex& v) { return v.at.x >= bounds.minX(); }, x, bounds.minX());
  poly = keep(
      poly, [&](const QuadVertex& v) { return v.at.x <= bounds.maxX(); }, x, bounds.maxX());
  poly = keep(
      poly, [&](const QuadVertex& v) { return v.at.y >= bounds.minY(); }, y, bounds.minY());
  poly = keep(
      poly, [&](const QuadVertex& v) { return v.at.y <= bounds.maxY(); }, y, bounds.maxY());
  if (poly.size() < 3) poly.clear();
  return poly;
}

QuadPlacement placeQuad(const Affine& t, Size size) {
  // The picture's own axes in pixels: rightwards along its rows, downwards along its columns.
  Vec2 across{t.a, t.b}, down{-t.c, -t.d};
  float lenAcross = std::hypot(across.x, across.y), lenDown = std::hypot(down.x, down.y);
  if (size.width <= 0 || size.height <= 0 || lenAcross == 0 || lenDown == 0) return {};
  Vec2 topLeft = t.apply({0, size.height});
  QuadPlacement q;
  float dot = across.x * down.x + across.y * down.y;
  if (std::abs(across.y) <= kTolerance * lenAcross && std::abs(down.x) <= kTolerance * lenDown) {
    q = straight(topLeft, across, down, size);
  } else if (std::abs(dot) <= kTolerance * lenAcross * lenDown) {
    q = turned(t.apply({size.width / 2, size.height / 2}), across, down, size);
  } else {
    q.kind = QuadPlacement::Warped;
  }
  q.corners[0] = topLeft;
  q.corners[1] = t.apply({size.width, size.height});
  q.corners[2] = t.apply({size.width, 0});
  q.corners[3] = t.apply({0, 0});
  return q;
}

}  // namespace engine
