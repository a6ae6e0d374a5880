#pragma once
// Text painted once into a texture of the renderer that draws it, in the game's one typeface,
// for labels. Keyed by everything that changes its pixels.
#include <cstdint>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class TextCache {
 public:
  // Past this many texts the cache starts over rather than grow without end.
  static constexpr size_t kMaxEntries = 256;
  // Longer texts are cut here: a label is a few words, never a page.
  static constexpr size_t kMaxBytes = 1024;

  struct Painted {
    SDL_Texture* texture = nullptr;  // null when the text cannot be painted
    int width = 0, height = 0;       // pixels
    SDL_Surface* pixels = nullptr;   // the same, ARGB, for turning it (see warp.h)
    uint64_t picture = 0;            // see TransformCache::newPicture
  };

  explicit TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text at this pixel size, wrapped at `wrapPixels` (0: one line), in 0xRRGGBB.
  Painted get(const std::string& text, int pixelPoints, uint32_t rgb, int wrapPixels);
  size_t size() const { return painted_.size(); }
  void clear();

 private:
  TTF_Font* font();

  SDL_Renderer* renderer_;
  TTF_Font* font_ = nullptr;
  bool fontTried_ = false;
  std::unordered_map<std::string, Painted> painted_;
};

}  // namespace engine
