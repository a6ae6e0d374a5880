/*
 * Holds textures under the way they were drawn, with a frame counter as the clock. A find that
 * misses notes the key and the frame, which tells a later find whether the drawing repeats; keep
 * then takes the texture into the map, or into a list freed at the next frame start when the key
 * is taken or no room can be made. Each nextFrame advances the clock and ages out both maps.
 */
#include "engine/detail/transformcache.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <functional>

namespace engine {

size_t TransformCache::Hash::operator()(const Key& k) const {
  size_t h = std::hash<uint64_t>()(k.picture * 2 + k.kind);
  for (float f : {k.a, k.b, k.c, k.d}) {
    uint32_t part = 0;
    std::memcpy(&part, &f, sizeof part);
    h ^= std::hash<uint64_t>()(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

uint64_t TransformCache::newPicture() {
  static uint64_t pictures = 0;
  return ++pictures;
}

TransformCache::~TransformCache() {
  clear();
}

const TransformCache::Kept* TransformCache::find(const Key& key, bool* again) {
  if (auto it = kept_.find(key); it != kept_.end()) {
    it->second.used = frame_;
    return &it->second.kept;
  }
  // A key first seen now gives false. One last seen in frame 10 gives true up to frame 74, as 10 +
  // 64 >= 74.
  auto [seen, added] = seen_.try_emplace(key, frame_);
  *again = !added && seen->second + kKeptFrames >= frame_;
  seen->second = frame_;
  return nullptr;
}

// The least recently drawn go first, never one this frame drew (its texture may still be drawn).
bool TransformCache::makeRoom(size_t bytes) {
  while (bytes_ + bytes > kMaxBytes) {
    auto oldest = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->second.used < frame_ &&
          (oldest == kept_.end() || it->second.used < oldest->second.used))
        oldest = it;
    }
    if (oldest == kept_.end()) return false;
    drop(oldest);
  }
  return true;
}

void TransformCache::drop(Entries::iterator it) {
  SDL_DestroyTexture(it->second.kept.texture);
  bytes_ -= size_t(it->second.kept.width) * it->second.kept.height * 4;
  kept_.erase(it);
}

void TransformCache::keep(const Key& key, const Kept& made) {
  size_t bytes = size_t(made.width) * made.height * 4;
  if (kept_.count(key) || !makeRoom(bytes)) {
    passing_.push_back(made.texture);
    return;
  }
  kept_[key] = {made, frame_};
  bytes_ += bytes;
  seen_.erase(key);
}

void TransformCache::nextFrame() {
  ++frame_;
  for (SDL_Texture* t : passing_)
    SDL_DestroyTexture(t);
  passing_.clear();
  // The iterator steps on before drop erases its old element, which would invalidate it. An entry
  // last used in frame 10 goes in frame 75.
  for (auto it = kept_.begin(); it != kept_.end();)
    it->second.used + kKeptFrames < frame_ ? drop(it++) : void(++it);
  std::erase_if(seen_, [this](const auto& s) { return s.second + kKeptFrames < frame_; });
}

void TransformCache::clear() {
  for (auto& [key, entry] : kept_)
    SDL_DestroyTexture(entry.kept.texture);
  for (SDL_Texture* t : passing_)
    SDL_DestroyTexture(t);
  passing_.clear();
  kept_.clear();
  seen_.clear();
  bytes_ = 0;
}

}  // namespace engine
