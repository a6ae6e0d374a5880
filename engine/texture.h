#pragma once
// Pictures loaded from disk, shared by every sprite that shows them. A texture keeps its decoded
// pixels and uploads them to a renderer the first time it is drawn there. A raster picture (PNG)
// has one size; an SVG keeps its source and is rasterised again for each output scale it is
// drawn at, so that it is sharp in any window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/detail/opaquerows.h"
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
  // The picture's size in design points (a raster picture's in pixels).
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixels at the scale last asked for (see rasterAt); their size is pixelWidth/Height. An
  // SVG not rasterised yet is rasterised now, at the cache's scale.
  SDL_Surface* surface() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // An SVG whose pixels are not made yet (see TextureCache::rasteriseAhead).
  bool isPending() const { return !svg_.empty() && !surface_; }
  bool isVector() const { return !svg_.empty(); }
  // Makes the pixels those of `scale` pixels per design point, rasterising an SVG again when its
  // raster is of another scale (and dropping the old upload); a raster picture has one scale.
  // False, keeping the old pixels, when the new ones cannot be made.
  bool rasterAt(float scale);
  float rasterScale() const { return scale_; }
  // Its rows that are opaque from edge to edge (see opaquerows.h).
  OpaqueRows opaqueRows() const {
    surface();
    return opaque_;
  }
  bool isOpaque() const { return opaqueRows().count() == height_; }
  // The uploaded copy for this renderer (made on first use; null if the upload fails), of the
  // pixels at `scale` (see rasterAt).
  SDL_Texture* forRenderer(SDL_Renderer* renderer, float scale = 1);
  // Frees every texture's copy on this renderer. Whoever destroys an SDL renderer calls this
  // first, so that no texture later frees into it or mistakes a new renderer at the same
  // address for it.
  static void dropUploads(SDL_Renderer* renderer);
  // A number for the current upload, different for every upload this run makes (0: none).
  uint64_t uploadSerial() const { return texture_ ? serial_ : 0; }
  // Textures holding an uploaded copy, on any renderer.
  static size_t uploadCount();

 private:
  Texture() = default;
  static RefPtr<Texture> decode(const void* data, size_t size, const std::string& name);
  static RefPtr<Texture> decodeSvg(const void* data, size_t size, const std::string& name,
                                   std::string& error);
  static RefPtr<Texture> adopt(SDL_Surface* decoded, const std::string& name);
  // Takes the pixels over; their opaque rows are worked out unless known.
  void setPixels(SDL_Surface* pixels, const OpaqueRows* known = nullptr);
  void dropUpload();

  std::string svg_;   // an SVG's source, kept to rasterise it at another scale
  std::string name_;  // for the log
  // The pixels are made on first need, so they are mutable behind the const accessors.
  mutable float scale_ = 1;  // of surface_; 0 while an SVG is pending
  mutable SDL_Surface* surface_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  uint64_t serial_ = 0;
  int width_ = 0, height_ = 0;
  mutable OpaqueRows opaque_;
  bool uploadFailed_ = false;  // logged once
};

class TextureCache {
 public:
  static TextureCache& instance();
  // The picture with this content name, or null when it is missing or unreadable (remembered,
  // so a missing picture is looked for once until the cache is cleared). A name ending in
  // ".png" is served by the ".svg" of the same stem when there is no PNG. A missing picture is
  // not logged but observed ("missing", once per name per run); an unreadable one is logged,
  // once per run. A new SVG is checked and sized at once and rasterised later (rasteriseAhead).
  RefPtr<Texture> get(const std::string& name);
  // The file that serves this content name (the ".svg" of a missing ".png" included), or ""
  // when there is none.
  static std::string pathOf(const std::string& name);
  // The scale (pixels per design point) new pictures are rasterised at: the output's, set by
  // the renderer that draws the game.
  void setScale(float scale) { scale_ = scale; }
  float scale() const { return scale_; }
  // A new SVG is rasterised on its first draw or ahead of it, here: the director gives each
  // frame a budget of pixels, so that a screen built at the start of its fade has its
  // pictures ready by the fade's middle, when it shows, without a long frame. At least one
  // picture is rasterised a call while any is pending.
  void rasteriseAhead(size_t pixelBudget);
  size_t pendingCount() const { return pending_.size() - pendingDone_; }
  // Forgets every picture; sprites that show one keep it alive. The game clears the cache as it
  // builds a new screen; renderers take it as the sign to let the old screen's greyboxes go.
  void clear();
  size_t size() const { return cache_.size(); }
  // How many times clear() was called.
  unsigned long clears() const { return clears_; }

 private:
  std::unordered_map<std::string, RefPtr<Texture>> cache_;
  std::vector<RefPtr<Texture>> pending_;  // oldest first
  size_t pendingDone_ = 0;                // pending_[0 .. pendingDone_) are done
  unsigned long clears_ = 0;
  float scale_ = 1;
};

}  // namespace engine
