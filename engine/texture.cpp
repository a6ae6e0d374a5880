#include "engine/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/png.h"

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
// first time only.
RefPtr<Texture> Texture::decode(const void* data, size_t size, const std::string& name) {
  std::string error;
  SDL_Surface* decoded = nullptr;
  if (size == 0) {
    error = "the file is empty";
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
