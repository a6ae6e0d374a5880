/*
 * Recognises SVG data, reads the size its root element declares and draws it into ARGB pixels at a
 * chosen scale. Only the root's start tag is parsed here; the drawing is left to SDL_image.
 * Texture checks and sizes a picture first and rasterises it later, perhaps several times, so
 * rasterizeSvg reads the size afresh from the bytes and no state is kept between calls.
 */
#include "engine/svg.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/png.h"

namespace engine {
namespace {
constexpr size_t kSniffBytes = 4096;

// The root element's start tag, "<svg ... >", or empty when there is none near the start.
std::string_view rootTag(const void* data, size_t size) {
  std::string_view text(static_cast<const char*>(data), std::min(size, kSniffBytes));
  size_t at = text.find("<svg");
  if (at == std::string_view::npos) return {};
  // Only the tag's beginning must lie within the sniffed bytes; its end is sought in all the data,
  // so a long list of attributes is not cut off.
  std::string_view whole(static_cast<const char*>(data), size);
  size_t end = whole.find('>', at);
  return end == std::string_view::npos ? std::string_view{} : whole.substr(at, end - at);
}

// The value of ` name="..."` (or single quotes) in a start tag.
bool attribute(std::string_view tag, std::string_view name, std::string& value) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // Whitespace must come before the name, so a search for "width" passes over "stroke-width" and
    // goes on to the next match.
    bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t eq = tag.find_first_not_of(" \t\r\n", at + name.size());
    if (!starts || eq == std::string_view::npos || tag[eq] != '=') continue;
    size_t open = tag.find_first_not_of(" \t\r\n", eq + 1);
    if (open == std::string_view::npos || (tag[open] != '"' && tag[open] != '\'')) return false;
    size_t close = tag.find(tag[open], open + 1);
    if (close == std::string_view::npos) return false;
    value = std::string(tag.substr(open + 1, close - open - 1));
    return true;
  }
  return false;
}

// A plain number or one in "px", as nanosvg reads it at 96 dpi.
bool length(const std::string& text, float& out) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  std::string_view unit(end);
  // "120" and "120px" pass; "50%", "10mm" and "inf" are refused.
  if (end == text.c_str() || !(unit.empty() || unit == "px") || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return true;
}
}  // namespace

bool looksLikeSvg(const void* data, size_t size) {
  // The PNG check goes first because a PNG may carry "<svg" in its text data near the start.
  return !looksLikePng(data, size) && !rootTag(data, size).empty();
}

bool readSvgSize(const void* data, size_t size, float& width, float& height, std::string& error) {
  if (size > SvgLimits::kMaxBytes) {
    error = "too large (" + std::to_string(size) + " bytes; at most " +
            std::to_string(SvgLimits::kMaxBytes) + ")";
    return false;
  }
  std::string_view tag = rootTag(data, size);
  std::string w, h;
  if (tag.empty() || !attribute(tag, "width", w) || !attribute(tag, "height", h) ||
      !length(w, width) || !length(h, height) || width <= 0 || height <= 0) {
    error = "the svg element needs a width and a height in points";
    return false;
  }
  if (width > SvgLimits::kMaxSide || height > SvgLimits::kMaxSide) {
    error = "too large (" + w + " x " + h + " points; at most " +
            std::to_string(static_cast<int>(SvgLimits::kMaxSide)) + " a side)";
    return false;
  }
  return true;
}

SDL_Surface* rasterizeSvg(const void* data, size_t size, float scale, std::string& error) {
  float width = 0, height = 0;
  if (!readSvgSize(data, size, width, height, error)) return nullptr;
  float longest = std::max(width, height);
  // The upper bound shrinks the scale until the longer side fits kMaxPixelSide. std::clamp needs
  // its bounds in order, so kMaxPixelSide must stay at least a hundredth of kMaxSide.
  scale = std::clamp(scale, 0.01f, SvgLimits::kMaxPixelSide / longest);
  // SDL_image fits the picture into this box at the smaller of its two ratios: the two agree.
  int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
  // Rounding up gives a partly covered pixel its place: 80 x 40.5 points at scale 1.5 make a box
  // of 120 x 61.
  int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
  // The stream reads the caller's bytes in place, without a copy. readSvgSize has bounded size by
  // kMaxBytes, which must itself fit an int.
  SDL_RWops* in = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_Surface* drawn = in ? IMG_LoadSizedSVG_RW(in, w, h) : nullptr;
  // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the drawing
  // worked.
  if (in) SDL_RWclose(in);
  if (!drawn) {
    error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
  // The conversion made a new surface, so the drawn one is freed even if it failed; the caller
  // owns the result.
  SDL_FreeSurface(drawn);
  if (!argb) error = SDL_GetError();
  return argb;
}

}  // namespace engine
