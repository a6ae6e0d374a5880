/*
 * Scans a surface's alpha bytes row by row to find the longest band that needs no blending.
 */
#include "engine/detail/opaquerows.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace engine {
namespace {
bool rowIsOpaque(const SDL_Surface* s, int y) {
  auto* row =
      reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
  for (int x = 0; x < s->w; ++x) {
    if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}
}  // namespace

OpaqueRows findOpaqueRows(const SDL_Surface* s) {
  OpaqueRows best;
  if (!s || !s->pixels || s->format->format != SDL_PIXELFORMAT_ARGB8888) return best;
  int start = -1;
  // Runs one row past the end to close a band that touches the bottom: three opaque rows of three
  // end at y = 3 as {0, 3}.
  for (int y = 0; y <= s->h; ++y) {
    bool opaque = y < s->h && rowIsOpaque(s, y);
    if (opaque && start < 0) start = y;
    if (!opaque && start >= 0) {
      if (y - start > best.count()) best = {start, y};
      start = -1;
    }
  }
  return best;
}

}  // namespace engine
