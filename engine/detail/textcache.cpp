/*
 * Renders a text with SDL_ttf on first request and returns the stored result afterwards. A request
 * is clamped first, then looked up by a key made from the clamped values; on a miss the font is
 * opened if need be, and the surface becomes both a texture and ARGB pixels. The cache owns both,
 * so callers get borrowed pointers that last until the next clear.
 */
#include "engine/detail/textcache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <utility>

#include "engine/detail/transformcache.h"
#include "engine/log.h"

namespace engine {
namespace {
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kOpenPoints = 32;
constexpr int kMaxPixelPoints = 512;

// The text goes last, after three numbers, so its own colons cannot make two keys alike: "Hi" at
// 32 points, white and unwrapped, gives 32:16777215:0:Hi.
std::string keyOf(const std::string& text, int points, uint32_t rgb, int wrap) {
  return std::to_string(points) + ":" + std::to_string(rgb) + ":" + std::to_string(wrap) + ":" +
         text;
}
}  // namespace

TextCache::~TextCache() {
  clear();
  if (font_) TTF_CloseFont(font_);
}

void TextCache::clear() {
  for (auto& [key, painted] : painted_) {
    if (painted.texture) SDL_DestroyTexture(painted.texture);
    SDL_FreeSurface(painted.pixels);
  }
  painted_.clear();
}

TTF_Font* TextCache::font() {
  if (fontTried_) return font_;
  // Set before the attempt, so a font that fails to open is tried and logged once, not for each
  // text.
  fontTried_ = true;
  if ((TTF_WasInit() > 0 || TTF_Init() == 0)) font_ = TTF_OpenFont(kFontPath, kOpenPoints);
  if (!font_) log("label: no text, cannot open %s: %s", kFontPath, TTF_GetError());
  return font_;
}

TextCache::Painted TextCache::get(const std::string& whole, int pixelPoints, uint32_t rgb,
                                  int wrapPixels) {
  std::string text = whole.substr(0, kMaxBytes);
  pixelPoints = std::clamp(pixelPoints, 1, kMaxPixelPoints);
  wrapPixels = std::max(wrapPixels, 0);
  std::string key = keyOf(text, pixelPoints, rgb, wrapPixels);
  if (auto it = painted_.find(key); it != painted_.end()) return it->second;
  // This frees what earlier calls returned, so a Painted must not be held across a get for another
  // text.
  if (painted_.size() >= kMaxEntries) clear();
  Painted p;
  TTF_Font* f = font();
  SDL_Color color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                  static_cast<uint8_t>(rgb), 255};
  if (f && TTF_SetFontSize(f, pixelPoints) == 0) {
    TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = wrapPixels > 0 ? TTF_RenderUTF8_Blended_Wrapped(
                                          f, text.c_str(), color, static_cast<Uint32>(wrapPixels))
                                    : TTF_RenderUTF8_Blended(f, text.c_str(), color);
    if (s) {
      p.texture = SDL_CreateTextureFromSurface(renderer_, s);
      p.width = s->w, p.height = s->h;
      p.pixels = s->format->format == SDL_PIXELFORMAT_ARGB8888
                     ? s
                     : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      if (p.pixels != s) SDL_FreeSurface(s);
      p.picture = TransformCache::newPicture();
    }
  }
  if (p.texture) SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
  // A failure is stored too, with a null texture, and is not tried again until a clear.
  painted_.emplace(std::move(key), p);
  return p;
}

}  // namespace engine
