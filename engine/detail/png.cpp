/*
 * Turns PNG bytes into SDL surfaces and SDL surfaces into PNG files through libpng's png_image
 * calls. Decoding checks the ending, reads the header, limits the size and only then allocates and
 * fills the surface. Both directions report failure through the caller's error string, which is
 * left alone on success.
 */
#include "engine/detail/png.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {
const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// IEND: no data, then the chunk's fixed CRC.
const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
// As large as the largest screen the host accepts; a damaged header cannot ask for gigabytes.
constexpr png_uint_32 kMaxSide = 8192;
}  // namespace

bool looksLikePng(const void* data, size_t size) {
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

SDL_Surface* decodePng(const void* data, size_t size, std::string& error) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The size test comes first so that the subtraction stays inside the buffer: at least 8 + 12 =
  // 20 bytes. Stray bytes after IEND fail the comparison too.
  if (size < sizeof kSignature + sizeof kEnd ||
      std::memcmp(bytes + size - sizeof kEnd, kEnd, sizeof kEnd) != 0) {
    error = "the PNG does not end with its IEND chunk (cut short?)";
    return nullptr;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    error = image.message;
    return nullptr;
  }
  // Only the header has been read so far, so an oversized picture costs no pixel memory. A side of
  // 8192 passes, 8193 does not.
  if (image.width > kMaxSide || image.height > kMaxSide) {
    error = std::to_string(image.width) + "x" + std::to_string(image.height) + " is over " +
            std::to_string(kMaxSide) + " pixels a side";
    png_image_free(&image);
    return nullptr;
  }
  // ARGB8888 is a packed format: its bytes in memory follow the machine's order.
  image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                     static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    error = SDL_GetError();
    png_image_free(&image);
    return nullptr;
  }
  // The stride counts components, one byte each here, so the surface's pitch fits as it is and row
  // padding is respected.
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    error = image.message;
    png_image_free(&image);
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

bool writePng(const SDL_Surface* rgb, const std::string& path, std::string& error) {
  if (rgb->format->format != SDL_PIXELFORMAT_RGB24) {
    error = "only RGB24 pictures are written";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgb->w);
  image.height = static_cast<png_uint_32>(rgb->h);
  image.format = PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  bool written = png_image_write_to_stdio(&image, file, 0, rgb->pixels, rgb->pitch, nullptr) != 0;
  if (!written) error = image.message;
  png_image_free(&image);
  // Read before fclose, after which the stream may not be touched. Closing flushes what is still
  // buffered, so a full disk may show only there.
  const bool refused = std::ferror(file) != 0;
  const bool closed = std::fclose(file) == 0;
  if (written && (refused || !closed)) {
    error = std::string("the disk did not take it: ") + std::strerror(errno);
    return false;
  }
  return written;
}

}  // namespace engine
