#pragma once
// SVG pictures, rasterised by SDL2_image (nanosvg inside) at the scale the output asks for. The
// root element's width and height are the picture's size in design points. Only what nanosvg
// draws is supported (assets/README.md lists the subset); whatever could stall a frame or ask
// for an absurd surface is refused before nanosvg sees it.
#include <cstddef>
#include <string>

struct SDL_Surface;

namespace engine {

struct SvgLimits {
  static constexpr size_t kMaxBytes = 1 << 20;  // a hand-drawn picture is a few KB
  static constexpr float kMaxSide = 2048;       // design points
  static constexpr int kMaxPixelSide = 4096;    // a raster is scaled down to fit this
  static constexpr int kMaxDepth = 32;          // elements nested in one another
  static constexpr size_t kMaxElements = 20000;
  static constexpr int kMaxAttributes = 64;    // on one element
  static constexpr double kMaxDashes = 20000;  // on one dashed outline, about
  static constexpr double kMaxTransformNumber = 10000;
};

// The bytes hold an `<svg` element near their start and are not some other picture.
bool looksLikeSvg(const void* data, size_t size);

// The root element's width and height, in design points: plain numbers or "px". False with
// `error` set when the file is not well-formed UTF-8 XML with an svg root, passes a limit, or
// its width or height is missing or not a positive number.
bool readSvgSize(const void* data, size_t size, float& width, float& height, std::string& error);

// The picture at `scale` pixels per design point (lowered so that no side passes
// kMaxPixelSide), as an ARGB8888 surface that the caller frees; null with `error` set.
SDL_Surface* rasterizeSvg(const void* data, size_t size, float scale, std::string& error);

}  // namespace engine
