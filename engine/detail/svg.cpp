#include "engine/detail/svg.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/detail/png.h"
#include "engine/detail/sdlmemory.h"

namespace engine {
namespace {
constexpr size_t kSniffBytes = 4096;

// Before main, so before SDL allocates anything: every program that can draw a picture links this.
[[maybe_unused]] const bool kSdlMemoryZeroed = (zeroSdlAllocations(), true);

// An "<svg" element near the start, as the image library itself recognises SVG.
bool hasSvgTag(const void* data, size_t size) {
  std::string_view head(static_cast<const char*>(data), std::min(size, kSniffBytes));
  return head.find("<svg") != std::string_view::npos;
}

// Well-formed UTF-8: the only encoding an SVG of ours is written in.
bool isUtf8(const unsigned char* p, size_t size) {
  for (size_t i = 0; i < size;) {
    unsigned char c = p[i];
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (extra == 9 || extra >= size - i) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((p[i + k] & 0xc0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// A plain decimal number, or one in "px": digits with at most one point, nothing around them,
// so that the rasteriser reads the very number this check does. (It reads a size it cannot
// parse as 0 and then leaks the picture it was making.)
bool length(std::string_view text, float& out) {
  if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
  size_t point = text.find('.');
  bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
  });
  if (!digits || text.front() == '.' || text.back() == '.' ||
      (point != std::string_view::npos && text.find('.', point + 1) != std::string_view::npos))
    return false;
  out = std::strtof(std::string(text).c_str(), nullptr);
  return true;
}

// No viewBox, or four numbers with a positive width and height: the rasteriser takes anything
// else for a picture of no size.
bool viewBox(const char* text) {
  if (!*text) return true;
  float v[4];
  char* at = const_cast<char*>(text);
  for (float& x : v) {
    while (*at == ' ' || *at == ',')
      ++at;
    char* end = nullptr;
    x = std::strtof(at, &end);
    if (end == at || !std::isfinite(x)) return false;
    at = end;
  }
  while (*at == ' ')
    ++at;
  return *at == '\0' && v[2] > 0 && v[3] > 0;
}

// The numbers in a text ("3 2", "M5 35 Q 220 35 T 55 35", "rotate(5 10 10)").
std::vector<double> numbersIn(const char* text) {
  std::vector<double> out;
  for (const char* at = text; *at;) {
    char* end = nullptr;
    double v = std::strtod(at, &end);
    if (end != at && std::isfinite(v)) {
      out.push_back(v);
      at = end;
    } else {
      ++at;
    }
  }
  return out;
}

// A dashed outline costs the rasteriser one piece per dash: a long path with short dashes (a
// curve reaching out a hundred thousand points, say) would take seconds. Its length is at most
// about the sum of its numbers' sizes; with the shortest dash, that bounds the pieces.
bool tooManyDashes(const pugi::xml_node& node) {
  std::string dashes = node.attribute("stroke-dasharray").value();
  std::string_view style = node.attribute("style").value();
  if (size_t at = style.find("stroke-dasharray"); at != std::string_view::npos)
    dashes += " " + std::string(style.substr(at + 16, style.find(';', at) - at - 16));
  double shortest = 0;
  for (double v : numbersIn(dashes.c_str()))
    if (v > 0 && (shortest == 0 || v < shortest)) shortest = v;
  if (shortest == 0) return false;
  double reach = 0;
  for (const char* geometry : {"d", "points", "x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r",
                               "rx", "ry", "width", "height"}) {
    for (double v : numbersIn(node.attribute(geometry).value()))
      reach += std::abs(v);
  }
  return reach / std::max(shortest, 0.01) > SvgLimits::kMaxDashes;
}

// A transform that scales by more than this much (or a number as large) is no drawing of ours,
// and would make any outline under it as long.
bool wildTransform(const pugi::xml_node& node) {
  for (double v : numbersIn(node.attribute("transform").value()))
    if (std::abs(v) > SvgLimits::kMaxTransformNumber) return true;
  return false;
}

// The deepest nesting, the number of elements and whether one has too many attributes or one
// twice (not well-formed XML, which the XML reader lets through), walked without recursion.
struct Shape : pugi::xml_tree_walker {
  int deepest = 0;
  size_t elements = 0;
  bool crowded = false, repeated = false, misread = false, nested = false, costly = false;
  bool for_each(pugi::xml_node& node) override {
    // The rasteriser reads tags by looking for '<' and '>' alone: either one in a comment or an
    // attribute value would make it read another picture than this one, and leak on the way.
    if (node.type() == pugi::node_comment) misread |= std::strpbrk(node.value(), "<>") != nullptr;
    if (node.type() != pugi::node_element) return !misread;
    // The rasteriser takes every svg element's size for the picture's: only the root may be one.
    nested |= depth() > 0 && std::string_view(node.name()) == "svg";
    deepest = std::max(deepest, depth() + 1);
    ++elements;
    costly |= tooManyDashes(node) || wildTransform(node);
    checkAttributes(node);
    return !crowded && !repeated && !misread && !nested && !costly &&
           deepest <= SvgLimits::kMaxDepth && elements <= SvgLimits::kMaxElements;
  }
  void checkAttributes(const pugi::xml_node& node) {
    int count = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      ++count;
      misread |= std::strchr(a.value(), '>') != nullptr;
    }
    crowded = count > SvgLimits::kMaxAttributes;
    for (pugi::xml_attribute a = node.first_attribute(); a && !crowded && !repeated;
         a = a.next_attribute()) {
      for (pugi::xml_attribute b = a.next_attribute(); b && !repeated; b = b.next_attribute())
        repeated = std::string_view(a.name()) == b.name();
    }
  }
};
}  // namespace

bool looksLikeSvg(const void* data, size_t size) {
  return !looksLikePng(data, size) && hasSvgTag(data, size);
}

bool readSvgSize(const void* data, size_t size, float& width, float& height, std::string& error) {
  if (size > SvgLimits::kMaxBytes) {
    error = "too large (" + std::to_string(size) + " bytes; at most " +
            std::to_string(SvgLimits::kMaxBytes) + ")";
    return false;
  }
  if (!isUtf8(static_cast<const unsigned char*>(data), size) ||
      std::memchr(data, '\0', size) != nullptr) {
    error = "not UTF-8 text";
    return false;
  }
  std::string_view text(static_cast<const char*>(data), size);
  for (const char* part : {"<!DOCTYPE", "<!ENTITY", "<![CDATA["}) {
    if (text.find(part) != std::string_view::npos) {
      error = std::string("holds ") + part + ", which the rasteriser does not read";
      return false;
    }
  }
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(data, size, pugi::parse_default | pugi::parse_comments, pugi::encoding_utf8);
  if (!parsed) {
    error = std::string("not well-formed XML: ") + parsed.description() + " at byte " +
            std::to_string(parsed.offset);
    return false;
  }
  pugi::xml_node root = doc.document_element();
  int elements = 0;
  for (pugi::xml_node top : doc.children())
    elements += top.type() == pugi::node_element;
  if (std::string_view(root.name()) != "svg" || elements != 1) {
    error = "the root element is not one svg element";
    return false;
  }
  Shape shape;
  doc.traverse(shape);
  if (shape.costly) {
    error = "too costly to draw (dashes too many or a transform too large)";
    return false;
  }
  if (shape.nested) {
    error = "an svg element inside the picture";
    return false;
  }
  if (shape.repeated || shape.misread) {
    error = shape.repeated ? "not well-formed XML: an attribute is given twice"
                           : "a '<' or '>' in a comment or an attribute value";
    return false;
  }
  if (shape.deepest > SvgLimits::kMaxDepth || shape.elements > SvgLimits::kMaxElements ||
      shape.crowded) {
    error = "too complex (more than " + std::to_string(SvgLimits::kMaxDepth) + " elements deep, " +
            std::to_string(SvgLimits::kMaxElements) + " in all or " +
            std::to_string(SvgLimits::kMaxAttributes) + " attributes on one)";
    return false;
  }
  const char* w = root.attribute("width").value();
  const char* h = root.attribute("height").value();
  if (!length(w, width) || !length(h, height) || width <= 0 || height <= 0) {
    error = "the svg element needs a width and a height in points";
    return false;
  }
  if (!viewBox(root.attribute("viewBox").value())) {
    error = "the viewBox is not four numbers with a positive width and height";
    return false;
  }
  if (width > SvgLimits::kMaxSide || height > SvgLimits::kMaxSide) {
    error = std::string("too large (") + w + " x " + h + " points; at most " +
            std::to_string(static_cast<int>(SvgLimits::kMaxSide)) + " a side)";
    return false;
  }
  return true;
}
SDL_Surface* rasterizeSvg(const void* data, size_t size, float scale, std::string& error) {
  float width = 0, height = 0;
  if (!readSvgSize(data, size, width, height, error)) return nullptr;
  float longest = std::max(width, height);
  scale = std::clamp(scale, 0.01f, SvgLimits::kMaxPixelSide / longest);
  // SDL_image fits the picture into this box at the smaller of its two ratios: the two agree.
  int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
  int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
  SDL_RWops* in = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_Surface* drawn = in ? IMG_LoadSizedSVG_RW(in, w, h) : nullptr;
  if (in) SDL_RWclose(in);
  if (!drawn) {
    error = IMG_GetError();
    return nullptr;
  }
  // The library's float arithmetic can give a surface a pixel wider or taller than asked for,
  // with nothing in that pixel: copying into one of the size asked for crops it away.
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (argb) {
    SDL_SetSurfaceBlendMode(drawn, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(drawn, nullptr, argb, nullptr);
  } else {
    error = SDL_GetError();
  }
  SDL_FreeSurface(drawn);
  return argb;
}

}  // namespace engine
