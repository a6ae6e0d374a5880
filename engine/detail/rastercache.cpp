/*
 * Keeps reference-counted surfaces in a list ordered by use, with a map from key to list position.
 * A lookup that hits moves its entry to the front and hands out a new reference; storing takes one
 * for the cache, then drops entries from the back while over budget. The list, the map and the
 * byte total must change together.
 */
#include "engine/detail/rastercache.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <functional>

namespace engine {

RasterCache::~RasterCache() {
  clear();
}

// A hash stands for the source: two texts that collide would have to have the same length too.
std::string RasterCache::keyOf(const std::string& source, float scale) {
  char key[64];
  std::snprintf(key, sizeof key, "%zx:%zu@%.5f", std::hash<std::string>()(source), source.size(),
                scale);
  return key;
}

RasterCache::Raster RasterCache::find(const std::string& source, float scale) {
  auto it = index_.find(keyOf(source, scale));
  if (it == index_.end()) return {};
  entries_.splice(entries_.begin(), entries_, it->second);
  Entry& e = *it->second;
  ++e.pixels->refcount;
  return {e.pixels, e.opaque};
}

void RasterCache::keep(const std::string& source, float scale, SDL_Surface* pixels,
                       OpaqueRows opaque) {
  std::string key = keyOf(source, scale);
  size_t bytes = static_cast<size_t>(pixels->pitch) * pixels->h;
  // A raster no larger than the budget fits by itself, so the loop below ends before it reaches
  // this new front entry.
  if (index_.count(key) || bytes > kBudgetBytes) return;
  ++pixels->refcount;
  entries_.push_front({key, pixels, opaque, bytes});
  index_[key] = entries_.begin();
  bytes_ += bytes;
  while (bytes_ > kBudgetBytes)
    dropOldest();
}

void RasterCache::dropOldest() {
  Entry& e = entries_.back();
  bytes_ -= e.bytes;
  SDL_FreeSurface(e.pixels);
  index_.erase(e.key);
  entries_.pop_back();
}

void RasterCache::clear() {
  while (!entries_.empty())
    dropOldest();
}

}  // namespace engine
