#pragma once
// Pictures loaded from disk, shared by every sprite that shows them. A texture keeps its decoded
// pixels and uploads them to a renderer the first time it is drawn there.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/opaquerows.h"
#include "engine/ref.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture : public Ref {
 public:
  ~Texture() override;
  // Decodes the file; null when it cannot, with one log line naming the file and the reason
  // (the first time only: a file is reported once per run).
  static RefPtr<Texture> load(const std::string& fullPath);
  // The same for a picture file's bytes held in memory; `name` says where they came from.
  static RefPtr<Texture> loadFromMemory(const void* data, size_t size, const std::string& name);
  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Surface* surface() const { return surface_; }
  // Its rows that are opaque from edge to edge (see opaquerows.h).
  OpaqueRows opaqueRows() const { return opaque_; }
  bool isOpaque() const { return opaque_.count() == height_; }
  // The uploaded copy for this renderer (made on first use; null if the upload fails).
  SDL_Texture* forRenderer(SDL_Renderer* renderer);
  // Frees every texture's copy on this renderer. Whoever destroys an SDL renderer calls this
  // first, so that no texture later frees into it or mistakes a new renderer at the same
  // address for it.
  static void dropUploads(SDL_Renderer* renderer);
  // Textures holding an uploaded copy, on any renderer.
  static size_t uploadCount();

 private:
  Texture() = default;
  static RefPtr<Texture> decode(const void* data, size_t size, const std::string& name);
  static RefPtr<Texture> adopt(SDL_Surface* decoded, const std::string& name);
  void dropUpload();

  SDL_Surface* surface_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  int width_ = 0, height_ = 0;
  OpaqueRows opaque_;
  bool uploadFailed_ = false;  // logged once
};

class TextureCache {
 public:
  static TextureCache& instance();
  // The picture with this content name, or null when it is missing or unreadable (remembered,
  // so a missing picture is looked for once until the cache is cleared). A missing picture is
  // not logged; an unreadable one is, once per run.
  RefPtr<Texture> get(const std::string& name);
  // Forgets every picture; sprites that show one keep it alive. The game clears the cache as it
  // builds a new screen; renderers take it as the sign to let the old screen's greyboxes go.
  void clear();
  size_t size() const { return cache_.size(); }
  // How many times clear() was called.
  unsigned long clears() const { return clears_; }

 private:
  std::unordered_map<std::string, RefPtr<Texture>> cache_;
  unsigned long clears_ = 0;
};

}  // namespace engine
