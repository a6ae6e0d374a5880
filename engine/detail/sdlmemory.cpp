#include "engine/detail/sdlmemory.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__) || defined(__EMSCRIPTEN__)
#include <malloc.h>
#define ATELIER_USABLE_SIZE 1
#endif

namespace engine {
namespace {

void* zeroedMalloc(size_t size) {
  return std::calloc(1, size ? size : 1);
}

void* zeroedCalloc(size_t count, size_t size) {
  return std::calloc(count, size);
}

// A block that grows keeps its old bytes; the new tail is zeroed where the C library can say how
// large the old block was. Elsewhere the tail is left as realloc gives it.
void* zeroedRealloc(void* block, size_t size) {
#ifdef ATELIER_USABLE_SIZE
  size_t before = block ? malloc_usable_size(block) : 0;
  void* grown = std::realloc(block, size);
  if (grown && size > before) std::memset(static_cast<char*>(grown) + before, 0, size - before);
  return grown;
#else
  return std::realloc(block, size);
#endif
}

void plainFree(void* block) {
  std::free(block);
}

}  // namespace

void zeroSdlAllocations() {
  static const bool installed =
      SDL_SetMemoryFunctions(zeroedMalloc, zeroedCalloc, zeroedRealloc, plainFree) == 0;
  (void)installed;
}

}  // namespace engine
