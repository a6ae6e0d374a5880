#pragma once
// Greyboxes stand in for missing pictures (sprite.h says what they show). Each look is painted
// once into a texture of the renderer that draws it, so that a screen of greyboxes costs about
// what a screen of pictures does.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/opaquerows.h"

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
  void clear();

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
  };
  std::unordered_map<Key, Look, KeyHash> textures_;
};

}  // namespace engine
