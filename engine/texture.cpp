#include "engine/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <unordered_set>

#include "engine/files.h"
#include "engine/log.h"

namespace engine {
namespace {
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
  SDL_Surface* decoded = IMG_Load(fullPath.c_str());
  if (!decoded) {
    log("texture: cannot read %s: %s", fullPath.c_str(), IMG_GetError());
    return nullptr;
  }
  return adopt(decoded, fullPath);
}

RefPtr<Texture> Texture::loadFromMemory(const void* data, size_t size, const std::string& name) {
  SDL_RWops* in = size <= INT32_MAX ? SDL_RWFromConstMem(data, static_cast<int>(size)) : nullptr;
  SDL_Surface* decoded = in ? IMG_Load_RW(in, 1) : nullptr;
  if (!decoded) {
    log("texture: cannot read %s: %s", name.c_str(), in ? IMG_GetError() : "too large");
    return nullptr;
  }
  return adopt(decoded, name);
}

// Takes the decoded surface over.
RefPtr<Texture> Texture::adopt(SDL_Surface* decoded, const std::string& name) {
  // The software renderer blits fastest when the picture matches its own ARGB output.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!converted) {
    log("texture: cannot convert %s: %s", name.c_str(), SDL_GetError());
    return nullptr;
  }
  RefPtr<Texture> t(new Texture);
  t->surface_ = converted;
  t->width_ = converted->w;
  t->height_ = converted->h;
  t->opaque_ = findOpaqueRows(converted);
  return t;
}

SDL_Texture* Texture::forRenderer(SDL_Renderer* renderer) {
  if (owner_ == renderer && texture_) return texture_;
  dropUpload();
  if (!renderer || uploadFailed_) return nullptr;
  texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
  if (!texture_) {
    uploadFailed_ = true;
    log("texture: cannot upload a %dx%d picture: %s", width_, height_, SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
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

TextureCache& TextureCache::instance() {
  static TextureCache c;
  return c;
}

RefPtr<Texture> TextureCache::get(const std::string& name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  std::string path = Files::instance().fullPath(name);
  // A missing picture is ordinary (it draws as a greybox) and is not logged; an unreadable one is.
  RefPtr<Texture> t = path.empty() ? nullptr : Texture::load(path);
  cache_.emplace(name, t);
  return t;
}

void TextureCache::clear() {
  cache_.clear();
  ++clears_;
}

}  // namespace engine
