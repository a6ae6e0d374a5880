#include "engine/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "engine/detail/png.h"
#include "engine/detail/rastercache.h"
#include "engine/detail/svg.h"
#include "engine/detail/transformcache.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/observer.h"

namespace engine {
namespace {
bool endsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Textures holding an upload, so that a renderer going away can take its uploads back.
std::unordered_set<Texture*>& uploaded() {
  static std::unordered_set<Texture*> set;
  return set;
}
}  // namespace

Texture::~Texture() {
  dropUpload();
  SDL_FreeSurface(surface_);
}

RefPtr<Texture> Texture::load(const std::string& fullPath) {
  std::ifstream in(fullPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in || in.bad()) {
    logOnce(fullPath, "texture: cannot read %s: unreadable", fullPath.c_str());
    return nullptr;
  }
  const std::string data = bytes.str();
  return decode(data.data(), data.size(), fullPath);
}

RefPtr<Texture> Texture::loadFromMemory(const void* data, size_t size, const std::string& name) {
  return decode(data, size, name);
}

// Sprites and screens ask for a picture again on every scene entry: a broken one is logged the
// first time only. A file is taken for what its name says it is: an SVG under another name, or
// something else under an SVG's name, is a broken file rather than a picture.
RefPtr<Texture> Texture::decode(const void* data, size_t size, const std::string& name) {
  std::string error;
  SDL_Surface* decoded = nullptr;
  bool svgName = endsWith(name, ".svg"), svgData = size > 0 && looksLikeSvg(data, size);
  if (size == 0) {
    error = "the file is empty";
  } else if (svgName != svgData) {
    error = svgName ? "not an SVG picture" : "an SVG picture under another name";
  } else if (svgName) {
    if (RefPtr<Texture> t = decodeSvg(data, size, name, error)) return t;
  } else if (looksLikePng(data, size)) {
    decoded = decodePng(data, size, error);
  } else if (size > INT32_MAX) {
    error = "too large";
  } else {
    SDL_RWops* in = SDL_RWFromConstMem(data, static_cast<int>(size));
    decoded = in ? IMG_Load_RW(in, 1) : nullptr;
    if (!decoded) error = IMG_GetError();
  }
  if (!decoded) {
    logOnce(name, "texture: cannot read %s: %s", name.c_str(), error.c_str());
    return nullptr;
  }
  return adopt(decoded, name);
}

RefPtr<Texture> Texture::decodeSvg(const void* data, size_t size, const std::string& name,
                                   std::string& error) {
  float width = 0, height = 0;
  if (!readSvgSize(data, size, width, height, error)) return nullptr;
  RefPtr<Texture> t(new Texture);
  t->svg_.assign(static_cast<const char*>(data), size);
  t->name_ = name;
  t->width_ = static_cast<int>(std::lround(width));
  t->height_ = static_cast<int>(std::lround(height));
  t->scale_ = 0;  // pending
  return t;
}

// Takes the decoded surface over.
RefPtr<Texture> Texture::adopt(SDL_Surface* decoded, const std::string& name) {
  // The software renderer blits fastest when the picture matches its own ARGB output, which is
  // what the PNG decoder gives already: only other pictures are copied into it.
  SDL_Surface* converted = decoded;
  if (decoded->format->format != SDL_PIXELFORMAT_ARGB8888) {
    converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
  }
  if (!converted) {
    logOnce(name, "texture: cannot convert %s: %s", name.c_str(), SDL_GetError());
    return nullptr;
  }
  RefPtr<Texture> t(new Texture);
  t->name_ = name;
  t->width_ = converted->w;
  t->height_ = converted->h;
  t->setPixels(converted);
  return t;
}

SDL_Surface* Texture::surface() const {
  if (isPending()) const_cast<Texture*>(this)->rasterAt(TextureCache::instance().scale());
  return surface_;
}

void Texture::setPixels(SDL_Surface* pixels, const OpaqueRows* known) {
  dropUpload();
  SDL_FreeSurface(surface_);
  surface_ = pixels;
  opaque_ = known ? *known : findOpaqueRows(pixels);
  uploadFailed_ = false;
}

int Texture::pixelWidth() const {
  SDL_Surface* s = surface();
  return s ? s->w : 0;
}

int Texture::pixelHeight() const {
  SDL_Surface* s = surface();
  return s ? s->h : 0;
}

bool Texture::rasterAt(float scale) {
  if (svg_.empty() || scale == scale_) return true;
  RasterCache& rasters = RasterCache::instance();
  if (RasterCache::Raster kept = rasters.find(svg_, scale); kept.pixels) {
    scale_ = scale;
    setPixels(kept.pixels, &kept.opaque);
    return true;
  }
  std::string error;
  SDL_Surface* pixels = rasterizeSvg(svg_.data(), svg_.size(), scale, error);
  if (!pixels) {
    logOnce(name_ + "@scale", "texture: cannot draw %s at scale %.3f: %s", name_.c_str(), scale,
            error.c_str());
    scale_ = scale;  // the old pixels stand in, stretched, rather than a new try every frame
    return false;
  }
  scale_ = scale;
  setPixels(pixels);
  rasters.keep(svg_, scale, surface_, opaque_);
  return true;
}

SDL_Texture* Texture::forRenderer(SDL_Renderer* renderer, float scale) {
  if (scale != scale_) rasterAt(scale);
  if (owner_ == renderer && texture_) return texture_;
  dropUpload();
  if (!renderer || uploadFailed_ || !surface_) return nullptr;
  texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
  if (!texture_) {
    uploadFailed_ = true;
    log("texture: cannot upload a %dx%d picture: %s", pixelWidth(), pixelHeight(), SDL_GetError());
    return nullptr;
  }
  serial_ = TransformCache::newPicture();
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  // A picture drawn larger, smaller or turned (breathing, a swing, a squeezed screen) is
  // filtered rather than sampled, so that its drawn outlines stay smooth.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  owner_ = renderer;
  uploaded().insert(this);
  return texture_;
}

void Texture::dropUpload() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  owner_ = nullptr;
  uploaded().erase(this);
}

void Texture::dropUploads(SDL_Renderer* renderer) {
  std::vector<Texture*> on;
  for (Texture* t : uploaded()) {
    if (t->owner_ == renderer) on.push_back(t);
  }
  for (Texture* t : on)
    t->dropUpload();
}

size_t Texture::uploadCount() {
  return uploaded().size();
}

RefPtr<Texture> TextureCache::get(const std::string& name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  std::string path = pathOf(name);
  // A missing picture draws as a greybox: a gap in the content, observed rather than logged.
  if (path.empty()) observeMissing(name, "picture");
  RefPtr<Texture> t = path.empty() ? nullptr : Texture::load(path);
  cache_.emplace(name, t);
  if (t && t->isPending()) pending_.push_back(t);
  return t;
}

std::string TextureCache::pathOf(const std::string& name) {
  const Files& files = Files::instance();
  std::string path = files.fullPath(name);
  if (path.empty() && endsWith(name, ".png"))
    path = files.fullPath(name.substr(0, name.size() - 4) + ".svg");
  return path;
}

void TextureCache::rasteriseAhead(size_t pixelBudget) {
  size_t spent = 0;
  while (pendingDone_ < pending_.size() && (spent == 0 || spent < pixelBudget)) {
    Texture& t = *pending_[pendingDone_++];
    if (!t.isPending()) continue;  // drawn already
    t.rasterAt(scale_);
    spent += static_cast<size_t>(t.pixelWidth()) * t.pixelHeight();
  }
  if (pendingDone_ == pending_.size()) pending_.clear(), pendingDone_ = 0;
}

void TextureCache::clear() {
  cache_.clear();
  pending_.clear();
  pendingDone_ = 0;
  ++clears_;
}

}  // namespace engine
