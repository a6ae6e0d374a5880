#pragma once
// Pictures that SDL's software renderer draws stretched, and pictures warped (turned, mirrored,
// skewed: see warp.h), kept while they are drawn the same way frame after frame. Stretching or
// turning a picture costs many times what copying it does, and most of a screen stands still or
// only slides: a picture squeezed under the banner, a character's arm at rest; and the content's
// idle loops (a title's swing, a button's pulse) play their keyframes at the frame rate, so each
// pose comes round again. A stretch is kept only once a recent frame drew it alike too (until
// then the renderer stretches it in a shared scratch picture); a warp is made as its own picture
// anyway and is kept at once. What no frame drew for a little over two seconds is let go, and
// the pixels kept have a ceiling.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Texture;

namespace engine {

class TransformCache {
 public:
  // How a picture was drawn: its upload (a number never reused, so a new picture at a freed
  // texture's address is never mistaken for the old one), what was done to it (stretched to a
  // size, or warped: see warp.h) and the linear part of where it went, in pixels.
  struct Key {
    uint64_t picture = 0;
    enum Kind { Stretched, Warped } kind = Stretched;
    float a = 0, b = 0, c = 0, d = 0;  // stretched: a is the width, d the height
    bool operator==(const Key&) const = default;
  };
  struct Kept {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0;  // where its top left goes from the place it is drawn at
    int width = 0, height = 0;
  };
  // What no frame drew for this many frames goes: a little over the two seconds that the
  // content's idle loops take at 30 frames a second, so that a swing's poses come round again
  // while they are kept.
  static constexpr unsigned long kKeptFrames = 64;
  // Past this many bytes of pixels the least recently drawn go first.
  static constexpr size_t kMaxBytes = 48u << 20;

  // A number for new pixels to be drawn by (a picture's upload, a painted text), never given
  // twice in a run: what keys say a picture by.
  static uint64_t newPicture();

  TransformCache() = default;
  ~TransformCache();
  TransformCache(const TransformCache&) = delete;
  TransformCache& operator=(const TransformCache&) = delete;

  // What is kept for this way of drawing, or null; then `again` tells whether a recent frame
  // drew a picture this way too, which makes keeping it worthwhile.
  const Kept* find(const Key& key, bool* again);
  // Takes over a texture made for this key, kept for the frames that draw it alike; past the
  // memory allowed, only until the next frame starts. Either way the caller may draw it now.
  void keep(const Key& key, const Kept& made);
  // Takes over a texture drawn in this frame only.
  void pass(SDL_Texture* texture) { passing_.push_back(texture); }
  // Starts a frame: what the last kKeptFrames frames did not draw is let go.
  void nextFrame();
  // Destroys every texture: before their SDL renderer goes.
  void clear();
  size_t size() const { return kept_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  struct Hash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    Kept kept;
    unsigned long used = 0;  // the frame it was last drawn in
  };
  using Entries = std::unordered_map<Key, Entry, Hash>;
  bool makeRoom(size_t bytes);
  void drop(Entries::iterator it);
  Entries kept_;
  std::unordered_map<Key, unsigned long, Hash> seen_;  // ways not kept, by the frame last seen
  std::vector<SDL_Texture*> passing_;                  // drawn this frame, not kept
  unsigned long frame_ = 0;
  size_t bytes_ = 0;
};

}  // namespace engine
