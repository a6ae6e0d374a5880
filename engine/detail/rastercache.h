#pragma once
// Rasterised SVG pictures kept across screens: going back to a screen, or launching the game
// again in the same process, finds its pictures made already. Keyed by the picture's source text
// and the scale, so that an edited file is rasterised anew; the least recently used go first
// once the pixels held pass a budget.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "engine/detail/opaquerows.h"

struct SDL_Surface;

namespace engine {

class RasterCache {
 public:
  static constexpr size_t kBudgetBytes = 64u << 20;

  static RasterCache& instance();
  ~RasterCache();

  struct Raster {
    SDL_Surface* pixels = nullptr;  // a reference of the caller's own, or null
    OpaqueRows opaque;
  };
  // The raster of this source at this scale, or a null one.
  Raster find(const std::string& source, float scale);
  // Keeps a reference to the pixels (the caller keeps its own).
  void keep(const std::string& source, float scale, SDL_Surface* pixels, OpaqueRows opaque);
  size_t bytes() const { return bytes_; }
  size_t size() const { return entries_.size(); }
  void clear();

 private:
  struct Entry {
    std::string key;
    SDL_Surface* pixels;
    OpaqueRows opaque;
    size_t bytes;
  };
  static std::string keyOf(const std::string& source, float scale);
  void dropOldest();

  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
};

}  // namespace engine
