#include "engine/detail/greybox.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace {
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kOutline = 2;          // pixels
constexpr float kOutlineShade = 0.6f;  // outline colour = fill colour times this
constexpr SDL_Color kLabelColor{32, 32, 32, 255};
constexpr int kMinLabelPoints = 6;  // below this a label is unreadable: leave it out
constexpr int kMaxLabelPoints = 72;
constexpr int kMeasurePoints = 100;

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Signed distance from a pixel centre to the rounded rectangle filling w x h (negative inside).
// Only the corners need the square root: beside a side, the distance is the one to that side.
float roundedDistance(float x, float y, float w, float h, float radius) {
  float qx = std::abs(x - w / 2) - (w / 2 - radius);
  float qy = std::abs(y - h / 2) - (h / 2 - radius);
  float outside = qx > 0 && qy > 0 ? std::hypot(qx, qy) : std::max(qx, 0.0f) + std::max(qy, 0.0f);
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

uint8_t channel(uint32_t rgb, int shift, float shade) {
  return static_cast<uint8_t>(((rgb >> shift) & 0xff) * shade + 0.5f);
}

// The pixel at signed distance d from the box's edge, as ARGB8888.
uint32_t boxPixel(float d, uint32_t rgb) {
  float coverage = clamp01(0.5f - d);
  if (coverage == 0) return 0;
  // 0 on the outline, 1 inside it, blended across one pixel.
  float shade = kOutlineShade + (1 - kOutlineShade) * clamp01(-d - kOutline + 0.5f);
  uint32_t alpha = static_cast<uint8_t>(coverage * 255 + 0.5f);
  return alpha << 24 | uint32_t{channel(rgb, 16, shade)} << 16 |
         uint32_t{channel(rgb, 8, shade)} << 8 | channel(rgb, 0, shade);
}

// The surface is ARGB8888 (paintGreybox makes it so). Past the outline's inner edge every pixel
// is the same fill, worked out once. The distance grows steadily away from the box's middle, so
// the fill pixels of a row are one run: only the pixels from either end of the row to that run
// need their own distance, and a box costs its outline rather than its area.
void paintBox(SDL_Surface* s, uint32_t rgb) {
  float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
  float radius = std::min(0.12f * std::min(w, h), 24.0f);
  constexpr float kInside = -kOutline - 0.5f;  // from here in, coverage and shade are both 1
  const uint32_t fill = boxPixel(kInside, rgb);
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    auto edge = [&](int x) {
      float d = roundedDistance(x + 0.5f, y + 0.5f, w, h, radius);
      row[x] = d <= kInside ? fill : boxPixel(d, rgb);
      return d <= kInside;
    };
    int left = 0;
    while (left < s->w && !edge(left))
      ++left;
    int right = s->w - 1;
    while (right > left && !edge(right))
      --right;
    if (right > left) std::fill(row + left, row + right, fill);
  }
}

// The largest point size at which the label fits the box's inner area, or 0 if none is readable.
int labelPoints(TTF_Font* font, const std::string& label, int w, int h) {
  float margin = kOutline + std::max(4.0f, 0.06f * std::min(w, h));
  float roomW = w - 2 * margin, roomH = std::min(h - 2 * margin, 0.4f * h);
  int tw = 0, th = 0;
  if (roomW <= 0 || roomH <= 0 || TTF_SetFontSize(font, kMeasurePoints) != 0 ||
      TTF_SizeUTF8(font, label.c_str(), &tw, &th) != 0 || tw <= 0 || th <= 0)
    return 0;
  int points = static_cast<int>(kMeasurePoints * std::min(roomW / tw, roomH / th));
  points = std::min(points, kMaxLabelPoints);
  return points < kMinLabelPoints ? 0 : points;
}

void paintLabel(SDL_Surface* s, const std::string& label, TTF_Font* font) {
  int points = labelPoints(font, label, s->w, s->h);
  if (points == 0 || TTF_SetFontSize(font, points) != 0) return;
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), kLabelColor);
  if (!text) return;
  SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
  SDL_Rect at{(s->w - text->w) / 2, (s->h - text->h) / 2, text->w, text->h};
  SDL_BlitSurface(text, nullptr, s, &at);
  SDL_FreeSurface(text);
}

bool ttfReady() {
  static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
  return ready;
}
}  // namespace

SDL_Surface* paintGreybox(int width, int height, uint32_t rgb, const std::string& label,
                          TTF_Font* font) {
  if (width <= 0 || height <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  paintBox(s, rgb);
  if (font && !label.empty()) paintLabel(s, label, font);
  return s;
}

size_t GreyboxCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(k.label);
  for (uint32_t v : {static_cast<uint32_t>(k.width), static_cast<uint32_t>(k.height), k.rgb})
    h = h * 1000003u ^ v;
  return h;
}

GreyboxCache::~GreyboxCache() {
  clear();
  if (font_) TTF_CloseFont(font_);
}

void GreyboxCache::drop(const Key& key, const Look& look) {
  if (!look.texture) return;
  SDL_DestroyTexture(look.texture);
  bytes_ -= static_cast<size_t>(key.width) * key.height * 4;
}

void GreyboxCache::clear() {
  for (auto& [key, look] : textures_)
    drop(key, look);
  textures_.clear();
}

void GreyboxCache::dropUnusedSince(unsigned long tick) {
  std::erase_if(textures_, [this, tick](const auto& entry) {
    if (entry.second.used >= tick) return false;
    drop(entry.first, entry.second);
    return true;
  });
}

TTF_Font* GreyboxCache::font() {
  if (fontTried_) return font_;
  fontTried_ = true;
  static bool logged = false;  // one line per process is enough to explain bare greyboxes
  if (!ttfReady()) {
    if (!std::exchange(logged, true))
      log("greybox: no labels, the font library failed: %s", TTF_GetError());
    return nullptr;
  }
  font_ = TTF_OpenFont(kFontPath, kMeasurePoints);
  if (!font_ && !std::exchange(logged, true))
    log("greybox: no labels, cannot open %s: %s", kFontPath, TTF_GetError());
  return font_;
}

SDL_Texture* GreyboxCache::get(int width, int height, uint32_t rgb, const std::string& label,
                               OpaqueRows* opaque) {
  Key key{width, height, rgb, label};
  auto it = textures_.find(key);
  if (it == textures_.end()) {
    if (textures_.size() >= kMaxEntries) clear();
    // A failure is remembered as null too, so a box SDL cannot make is not repainted every frame.
    Look look{nullptr, {}, tick_};
    if (SDL_Surface* painted = paintGreybox(width, height, rgb, label, font())) {
      look = {SDL_CreateTextureFromSurface(renderer_, painted), findOpaqueRows(painted), tick_};
      SDL_FreeSurface(painted);
    }
    if (look.texture) {
      SDL_SetTextureBlendMode(look.texture, SDL_BLENDMODE_BLEND);
      bytes_ += static_cast<size_t>(width) * height * 4;
    }
    it = textures_.emplace(std::move(key), look).first;
  }
  it->second.used = tick_;
  if (opaque) *opaque = it->second.opaque;
  return it->second.texture;
}

}  // namespace engine
