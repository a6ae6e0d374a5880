#pragma once
// Greyboxes stand in for missing pictures (sprite.h says what they show). Each look is painted
// once into a texture of the renderer that draws it, so that a screen of greyboxes costs about
// what a screen of pictures does.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/detail/opaquerows.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

// A greybox of this pixel size on a transparent ARGB surface (the caller frees it); null if SDL
// cannot make the surface. `font` may be null: the box is then drawn without its label.
SDL_Surface* paintGreybox(int width, int height, uint32_t rgb, const std::string& label,
                          TTF_Font* font);

class GreyboxCache {
 public:
  // Past this many looks the cache starts over rather than grow without end.
  static constexpr size_t kMaxEntries = 512;

  explicit GreyboxCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~GreyboxCache();
  GreyboxCache(const GreyboxCache&) = delete;
  GreyboxCache& operator=(const GreyboxCache&) = delete;

  // The texture showing this look, painted on first use; null when SDL fails. `opaque`, when
  // given, receives its rows that are opaque from edge to edge.
  SDL_Texture* get(int width, int height, uint32_t rgb, const std::string& label,
                   OpaqueRows* opaque = nullptr);
  size_t size() const { return textures_.size(); }
  // The pixel memory of the looks held.
  size_t bytes() const { return bytes_; }
  void clear();

  // Looks are stamped with the tick of their last get(); a renderer ticks once a frame.
  void tick() { ++tick_; }
  unsigned long ticks() const { return tick_; }
  // Drops the looks not asked for since this tick.
  void dropUnusedSince(unsigned long tick);

 private:
  struct Key {
    int width, height;
    uint32_t rgb;
    std::string label;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  TTF_Font* font();

  SDL_Renderer* renderer_;
  TTF_Font* font_ = nullptr;
  bool fontTried_ = false;
  struct Look {
    SDL_Texture* texture;
    OpaqueRows opaque;
    unsigned long used;
  };
  void drop(const Key& key, const Look& look);

  std::unordered_map<Key, Look, KeyHash> textures_;
  size_t bytes_ = 0;
  unsigned long tick_ = 0;
};

}  // namespace engine
