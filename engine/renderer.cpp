#include "engine/renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/detail/drawrecording.h"
#include "engine/detail/greybox.h"
#include "engine/detail/png.h"
#include "engine/detail/quad.h"
#include "engine/detail/textcache.h"
#include "engine/detail/transformcache.h"
#include "engine/detail/warp.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace engine {
namespace {
constexpr int kDesignW = static_cast<int>(Director::kDesignSize.width);
constexpr int kDesignH = static_cast<int>(Director::kDesignSize.height);
// Greyboxes larger than this are painted at this size and stretched, to bound their memory.
constexpr int kMaxGreyboxSide = 2048;
constexpr int kDotPixels = 64;
// Fewer opaque rows than this are not worth two more SDL calls.
constexpr int kMinCopiedRows = 8;
// A second after the game clears its texture cache (the fade to the new screen is over by then),
// the greyboxes not drawn in the last third of that second are let go.
constexpr unsigned long kSweepAfterFrames = 30;
constexpr unsigned long kRecentFrames = 10;

uint8_t toAlpha(float opacity) {
  return static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255 + 0.5f);
}

SDL_Color toColor(uint32_t rgb, uint8_t alpha) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb), alpha};
}

// A recorded copy takes the modulation and blend mode the texture was drawn with.
void recordModulation(SDL_Texture* texture, DrawCall& c) {
  SDL_GetTextureColorMod(texture, &c.color.r, &c.color.g, &c.color.b);
  SDL_GetTextureAlphaMod(texture, &c.color.a);
  SDL_GetTextureBlendMode(texture, &c.blend);
}

// Design points (origin bottom left, y up) to pixels of a frame of this size (y down).
Affine designToPixels(int w, int h) {
  return {w / static_cast<float>(kDesignW),  0, 0,
          -h / static_cast<float>(kDesignH), 0, static_cast<float>(h)};
}

// The rows of a picture `from` rows high stretched to `to` rows that surely come from its
// opaque band: each stretched row samples a picture row within one of its own scaled place.
OpaqueRows stretchedRows(OpaqueRows band, int from, int to) {
  if (band.count() <= 0 || from <= 0 || to <= 0) return {};
  double perRow = static_cast<double>(from) / to;
  int top = static_cast<int>(std::ceil((band.top + 1) / perRow));
  int bottom = static_cast<int>(std::floor((band.bottom - 1) / perRow));
  return bottom > top ? OpaqueRows{top, bottom} : OpaqueRows{};
}

int greyboxSide(float points) {
  return std::clamp(static_cast<int>(std::lround(points)), 1, kMaxGreyboxSide);
}

constexpr float kCornerU[4] = {0, 1, 1, 0}, kCornerV[4] = {0, 0, 1, 1};
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

SDL_Surface* paintDot() {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kDotPixels, kDotPixels, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  float r = kDotPixels / 2.0f;
  for (int y = 0; y < kDotPixels; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < kDotPixels; ++x) {
      // Solid out to half the radius, then a smooth fall to nothing at the rim.
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
      float t = std::clamp((d - 0.5f) / 0.5f, 0.0f, 1.0f);
      float a = 1 - t * t * (3 - 2 * t);
      row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<uint8_t>(a * 255 + 0.5f));
    }
  }
  return s;
}
}  // namespace

// --- life ---

Renderer::Renderer(SDL_Renderer* sdl)
    : sdl_(sdl),
      clearsSeen_(TextureCache::instance().clears()),
      greyboxes_(std::make_unique<GreyboxCache>(sdl)),
      texts_(std::make_unique<TextCache>(sdl)),
      kept_(std::make_unique<TransformCache>()) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  keepsTransformed_ = software_;
  syncOutputSize();
}

std::unique_ptr<Renderer> Renderer::createSoftware(int w, int h) {
  SDL_Surface* surface = w > 0 && h > 0
                             ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                             : nullptr;
  SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!sdl) {
    log("renderer: cannot make a %dx%d software renderer: %s", w, h, SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer(sdl));
  r->ownSurface_ = surface;
  return r;
}

Renderer::~Renderer() {
  // Everything made on the SDL renderer goes before it does.
  Texture::dropUploads(sdl_);
  greyboxes_.reset();
  texts_.reset();
  kept_.reset();
  if (dot_) SDL_DestroyTexture(dot_);
  if (scratch_) SDL_DestroyTexture(scratch_);
  if (frame_) SDL_DestroyTexture(frame_);
  if (ownSurface_) {
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(ownSurface_);
  }
}

size_t Renderer::greyboxCount() const {
  return greyboxes_->size();
}

size_t Renderer::greyboxBytes() const {
  return greyboxes_->bytes();
}

void Renderer::setKeepTransformed(bool on) {
  keepsTransformed_ = on && software_;
  if (!keepsTransformed_) kept_->clear();
}

size_t Renderer::transformedCount() const {
  return kept_->size();
}

size_t Renderer::transformedBytes() const {
  return kept_->bytes();
}

// By default the frame is drawn at the output's own pixels, each picture rasterised for them.
// Stretching once draws at the design size instead and stretches the finished frame; when SDL
// cannot make the design-size target for it, SDL scales every draw.
void Renderer::syncOutputSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  if (w == width_ && h == height_) return;
  width_ = w, height_ = h;
  SDL_RenderSetScale(sdl_, 1, 1);  // undoes scaling every draw, should the size change again
  scalesEveryDraw_ = false;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  presentsFrame_ = false;
  frameW_ = w, frameH_ = h;
  if (stretchOnce_ && (w != kDesignW || h != kDesignH)) {
    frameW_ = kDesignW, frameH_ = kDesignH;
    if (!makeFrameTarget()) {
      log("renderer: no design-size target (%s); scaling every draw", SDL_GetError());
      SDL_RenderSetScale(sdl_, static_cast<float>(w) / kDesignW, static_cast<float>(h) / kDesignH);
      scalesEveryDraw_ = true;
    }
  } else if (software_ && outputFormat() != SDL_PIXELFORMAT_ARGB8888) {
    // A window's surface often has no alpha channel (X11's is XRGB): SDL's software renderer
    // then converts every picture's pixels as it blends them, several times slower than its
    // blits between alike formats. The frame is drawn in the pictures' format and converted
    // once, on its way to the window, with the overlay drawn on it first; without the room for
    // it, straight to the window.
    presentsFrame_ = makeFrameTarget();
  }
  toPixels_ = designToPixels(frameW_, frameH_);
  // Pictures are rasterised at the larger of the two stretches: a little finer than needed
  // along the other axis of a window not in the design's proportions, never blurred.
  pictureScale_ =
      std::max(frameW_ / static_cast<float>(kDesignW), frameH_ / static_cast<float>(kDesignH));
  if (pictureScale_ <= 0) pictureScale_ = 1;
  TextureCache::instance().setScale(pictureScale_);
}

// A target of the frame's size in the pictures' pixel format, copied to the output unblended.
bool Renderer::makeFrameTarget() {
  frame_ =
      SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, frameW_, frameH_);
  if (frame_) SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  return frame_ != nullptr;
}

uint32_t Renderer::outputFormat() const {
  SDL_Window* window = SDL_RenderGetWindow(sdl_);
  return window ? SDL_GetWindowPixelFormat(window) : uint32_t{SDL_PIXELFORMAT_ARGB8888};
}

void Renderer::setStretchOnce(bool on) {
  if (on == stretchOnce_) return;
  stretchOnce_ = on;
  width_ = height_ = 0;  // makes syncOutputSize start over
  syncOutputSize();
}

// --- the frame ---

// The clear waits for the first draw: a picture across the whole frame's width leaves only the
// rows it does not write unblended to clear. Under a black veil nothing of the scene shows.
void Renderer::draw(Node* scene, int veilOpacity) {
  syncOutputSize();
  sweepGreyboxes();
  kept_->nextFrame();
  if (frame_) setTarget(frame_);
  clearPending_ = true;
  if (scene && veilOpacity < 255) {
    collect(*scene, Affine{}, 1);
    drawItems();
  }
  settleClear();
  if (veilOpacity < 255) drawVeil(veilOpacity);
  if (frame_ && !presentsFrame_) {
    setTarget(nullptr);
    copy(frame_, nullptr, nullptr);
  }
}

// The game clears its texture cache as it builds another screen: the greyboxes of the screen it
// leaves go too, once that screen is no longer drawn.
void Renderer::sweepGreyboxes() {
  greyboxes_->tick();
  unsigned long clears = TextureCache::instance().clears();
  if (clears != clearsSeen_) {
    clearsSeen_ = clears;
    sweepAt_ = greyboxes_->ticks() + kSweepAfterFrames;
  }
  if (sweepAt_ == 0 || greyboxes_->ticks() < sweepAt_) return;
  greyboxes_->dropUnusedSince(sweepAt_ - kRecentFrames);
  texts_->clear();  // the new screen's are painted again at once, the old screen's go
  sweepAt_ = 0;
}

void Renderer::settleClear() {
  if (!clearPending_) return;
  clearPending_ = false;
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  if (recording_) recording_->calls.push_back({.kind = DrawCall::Clear, .color = {0, 0, 0, 255}});
}

// In place of the pending clear, when the first draw covers the whole frame and writes rows
// top .. bottom - 1 without blending: black under the rest.
void Renderer::clearRowsAround(int top, int bottom) {
  clearPending_ = false;
  top = std::clamp(top, 0, frameH_), bottom = std::clamp(bottom, top, frameH_);
  for (auto [from, to] : {std::pair{0, top}, std::pair{bottom, frameH_}}) {
    SDL_FRect rows{0, static_cast<float>(from), static_cast<float>(frameW_),
                   static_cast<float>(to - from)};
    if (to > from) fill(&rows, {0, 0, 0, 255}, false);
  }
}

// A frame drawn in the pictures' format goes to the output here, overlay and all; until then it
// is the target, which is what a capture reads.
void Renderer::present() {
  if (overlay_) overlay_(*this);
  if (presentsFrame_) {
    setTarget(nullptr);
    copy(frame_, nullptr, nullptr);
  }
  if (!ownSurface_) SDL_RenderPresent(sdl_);
}

void Renderer::drawBanner(int heightPixels, uint32_t rgb, const std::string& label) {
  if (heightPixels <= 0) return;
  float sx = 1, sy = 1;
  SDL_RenderGetScale(sdl_, &sx, &sy);
  SDL_RenderSetScale(sdl_, 1, 1);
  int h = std::min(heightPixels, height_);
  SDL_FRect strip{0, 0, static_cast<float>(width_), static_cast<float>(h)};
  if (SDL_Texture* look = greyboxes_->get(width_, h, rgb, label)) {
    SDL_SetTextureBlendMode(look, SDL_BLENDMODE_BLEND);
    copy(look, nullptr, &strip);
  }
  SDL_RenderSetScale(sdl_, sx, sy);
}

// Children below zero, then the node, then the rest; a hidden or fully transparent node hides
// everything under it.
void Renderer::collect(const Node& node, const Affine& parentToDesign, float parentOpacity) {
  if (!node.isVisible()) return;
  float opacity = parentOpacity * node.opacity() / 255.0f;
  if (opacity <= 0) return;
  Affine toDesign = parentToDesign * node.nodeToParent();
  const auto& children = node.children();
  size_t i = 0;
  for (; i < children.size() && children[i]->localZOrder() < 0; ++i)
    collect(*children[i], toDesign, opacity);
  items_.push_back({&node, toDesign, opacity});
  for (; i < children.size(); ++i)
    collect(*children[i], toDesign, opacity);
}

void Renderer::drawItems() {
  auto layered = [](const Item& item) { return item.node->globalZOrder() != 0; };
  if (std::any_of(items_.begin(), items_.end(), layered)) {
    std::stable_sort(items_.begin(), items_.end(), [](const Item& x, const Item& y) {
      return x.node->globalZOrder() < y.node->globalZOrder();
    });
  }
  for (const Item& item : items_)
    item.node->draw(*this, item.toDesign, item.opacity);
  items_.clear();  // holds raw node pointers: keep none past the frame
}

void Renderer::drawVeil(int opacity) {
  if (opacity <= 0) return;
  fill(nullptr, {0, 0, 0, static_cast<uint8_t>(std::min(opacity, 255))}, opacity < 255);
}

// --- the SDL calls, each written down too while recording ---

void Renderer::setTarget(SDL_Texture* target) {
  SDL_SetRenderTarget(sdl_, target);
  if (recording_) recording_->calls.push_back({.kind = DrawCall::Target, .texture = target});
}

// The texture's modulation and blend mode are already set; a null source is the whole texture,
// a null destination the whole target.
void Renderer::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst) {
  settleClear();
  SDL_RenderCopyF(sdl_, texture, src, dst);
  if (!recording_) return;
  DrawCall c{.kind = DrawCall::Copy, .texture = texture, .whole = !dst};
  if (dst) c.dst = *dst;
  if (src) c.part = true, c.src = *src;
  recordModulation(texture, c);
  recording_->calls.push_back(c);
}

// The whole texture, turned about the destination's centre; its modulation and blend mode are
// already set.
void Renderer::copyTurned(SDL_Texture* texture, const SDL_FRect& dst, double degrees, int flip) {
  settleClear();
  auto flips = static_cast<SDL_RendererFlip>(flip);
  SDL_RenderCopyExF(sdl_, texture, nullptr, &dst, degrees, nullptr, flips);
  if (!recording_) return;
  DrawCall c{.kind = DrawCall::Copy, .texture = texture, .dst = dst, .turned = true};
  c.degrees = degrees;
  c.flip = flips;
  recordModulation(texture, c);
  recording_->calls.push_back(c);
}

void Renderer::geometry(SDL_Texture* texture, const SDL_Vertex* v, int vertexCount,
                        const int* indices, int indexCount) {
  settleClear();
  SDL_RenderGeometry(sdl_, texture, v, vertexCount, indices, indexCount);
  if (!recording_) return;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  texture ? SDL_GetTextureBlendMode(texture, &blend) : SDL_GetRenderDrawBlendMode(sdl_, &blend);
  recording_->addGeometry(texture, blend, v, vertexCount, indices, indexCount);
}

// A null destination is the whole target.
void Renderer::fill(const SDL_FRect* dst, SDL_Color color, bool blend) {
  settleClear();
  SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  SDL_SetRenderDrawBlendMode(sdl_, mode);
  SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRectF(sdl_, dst);
  if (!recording_) return;
  DrawCall c{.kind = DrawCall::Fill, .whole = !dst, .color = color, .blend = mode};
  if (dst) c.dst = *dst;
  recording_->calls.push_back(c);
}

// Two triangles over the quad's corners; colour and alpha ride on the vertices because SDL
// ignores a texture's modulation here.
void Renderer::drawTriangles(SDL_Texture* texture, const QuadPlacement& q, SDL_Color c) {
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = {{q.corners[i].x, q.corners[i].y}, c, {kCornerU[i], kCornerV[i]}};
  geometry(texture, v, 4, kQuadIndices, 6);
}

// --- drawing helpers ---

void Renderer::drawImage(const Image& image, Size size, const Affine& toDesign, float opacity,
                         uint32_t tint) {
  uint8_t alpha = toAlpha(opacity);
  SDL_Texture* texture = image.texture;
  if (!texture || alpha == 0) return;
  QuadPlacement q = placeQuad(toPixels_ * toDesign, size);
  SDL_Color c = toColor(tint, alpha);
  // Panels waiting off the screen would still be stretched or turned in full before SDL cuts
  // them away.
  if (outsideFrame(q, frameW_, frameH_)) return;
  bool plain = q.kind == QuadPlacement::Straight && !q.flipX && !q.flipY;
  if (!plain && drawWarped(image, q, c)) return;
  if (q.kind == QuadPlacement::Warped) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return drawTriangles(texture, q, c);
  }
  SDL_SetTextureAlphaMod(texture, alpha);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_FRect dst{q.x, q.y, q.w, q.h};
  int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
  if (q.kind == QuadPlacement::Straight && flip == 0) return copyStraight(image, dst, c);
  // Turned or mirrored: always blended, since SDL turns an unblended copy far more slowly.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  copyTurned(texture, dst, q.degrees, flip);
}

// The cheapest copy that gives the pixels a blended one would. At full opacity an opaque
// picture is copied without blending, scaled or not, and, on SDL's software renderer, an
// unscaled one has its opaque rows copied and only the others blended (a graphics card blends
// as fast as it copies, and would only pay for the extra calls). SDL places a float rectangle at
// its corner and size each cut toward zero, so the rows are given in those whole pixels to land
// where the whole would.
void Renderer::copyStraight(const Image& image, const SDL_FRect& dst, SDL_Color mod) {
  const OpaqueRows& rows = image.opaque;
  bool full = mod.a == 255, untinted = mod.r == 255 && mod.g == 255 && mod.b == 255;
  bool opaque = full && image.height > 0 && rows.count() == image.height;
  int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
  int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
  bool unscaled = w == image.width && h == image.height && !scalesEveryDraw_;
  if (!unscaled && !scalesEveryDraw_) {
    if (SDL_Texture* kept = keptStretch(image, w, h, mod)) {
      bool allRows = image.height > 0 && rows.count() == image.height;
      Image stretched{kept, w, h,
                      allRows ? OpaqueRows{0, h} : stretchedRows(rows, image.height, h)};
      SDL_FRect at{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                   static_cast<float>(h)};
      return copyStraight(stretched, at, mod);
    }
  }
  if (!unscaled && !opaque && full && untinted && stretchThenBlend(image, x, y, w, h)) return;
  bool split = software_ && full && unscaled && !opaque && rows.count() >= kMinCopiedRows;
  // Across the whole width, the rows it writes unblended need no clearing first, whatever
  // rows it leaves above and below (a screen squeezed under the banner leaves the banner's).
  bool acrossFrame = !scalesEveryDraw_ && x <= 0 && x + w >= frameW_ && (opaque || split);
  if (clearPending_ && acrossFrame) {
    opaque ? clearRowsAround(y, y + h) : clearRowsAround(y + rows.top, y + rows.bottom);
  }
  if (!split) {
    SDL_SetTextureBlendMode(image.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return copy(image.texture, nullptr, &dst);
  }
  copyRows(image.texture, x, y, w, 0, rows.top, true);
  copyRows(image.texture, x, y, w, rows.top, rows.bottom, false);
  copyRows(image.texture, x, y, w, rows.bottom, h, true);
}

// SDL's software renderer blends a scaled picture that lies inside its target in a slow way of
// its own, and one that crosses the target's edge by stretching it unblended into a scratch
// picture first and blending that unscaled. There every scaled picture goes the second way: two
// to six times faster, and a picture keeps its edge shading (which the two ways round by up to
// 2/255 differently) as it crosses the edge of the screen. The stretched rows that come from
// opaque ones are copied, as in copyStraight. A graphics card gains nothing from it.
bool Renderer::stretchThenBlend(const Image& image, int x, int y, int w, int h) {
  if (!software_ || scalesEveryDraw_ || w <= 0 || h <= 0 || !scratchFor(w, h)) return false;
  stretchInto(scratch_, image, w, h);
  OpaqueRows rows = stretchedRows(image.opaque, image.height, h);
  if (rows.count() < kMinCopiedRows) rows = {};
  copyRows(scratch_, x, y, w, 0, rows.top, true);
  copyRows(scratch_, x, y, w, rows.top, rows.bottom, false);
  copyRows(scratch_, x, y, w, rows.bottom, h, true);
  return true;
}

// A picture stretched to w x h as stretchThenBlend stretches it, kept while it is drawn at that
// size, with the draw's modulation set; null while it is not worth keeping.
SDL_Texture* Renderer::keptStretch(const Image& image, int w, int h, SDL_Color mod) {
  if (!keepsTransformed_ || image.picture == 0 || w <= 0 || h <= 0) return nullptr;
  TransformCache::Key key{
      .picture = image.picture, .a = static_cast<float>(w), .d = static_cast<float>(h)};
  bool again = false;
  const TransformCache::Kept* found = kept_->find(key, &again);
  SDL_Texture* kept = found ? found->texture : nullptr;
  if (!kept && again && w <= kMaxGreyboxSide && h <= kMaxGreyboxSide) {
    kept = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (kept) {
      stretchInto(kept, image, w, h);
      kept_->keep(key, {kept, 0, 0, w, h});
    }
  }
  if (!kept) return nullptr;
  SDL_SetTextureAlphaMod(kept, mod.a);
  SDL_SetTextureColorMod(kept, mod.r, mod.g, mod.b);
  return kept;
}

// The picture stretched unblended and unmodulated into the top-left w x h of `target`; the frame
// is the target again afterwards.
void Renderer::stretchInto(SDL_Texture* target, const Image& image, int w, int h) {
  settleClear();  // of the frame, before drawing elsewhere
  setTarget(target);
  SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(image.texture, 255);
  SDL_SetTextureColorMod(image.texture, 255, 255, 255);
  SDL_FRect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
  copy(image.texture, nullptr, &whole);
  setTarget(frame_);
}

// A picture turned, mirrored or skewed on SDL's software renderer: warped (see warp.h) and
// copied, the warp kept while the picture is drawn alike. The picture's top-left corner is
// moved to the nearest whole pixel, as SDL's own turned copies cut their place to whole pixels:
// the warped pixels then depend on the turn, mirror and size alone, and a picture that only
// slides is copied as kept. False when it cannot be warped: the caller draws it as usual.
bool Renderer::drawWarped(const Image& image, const QuadPlacement& q, SDL_Color mod) {
  if (!software_ || scalesEveryDraw_ || !image.pixels || image.picture == 0) return false;
  Vec2 origin{std::round(q.corners[0].x), std::round(q.corners[0].y)};
  Vec2 across = q.corners[1] - q.corners[0], down = q.corners[3] - q.corners[0];
  TransformCache::Key key{image.picture, TransformCache::Key::Warped, across.x, across.y, down.x,
                          down.y};
  bool again = false;
  const TransformCache::Kept* found = kept_->find(key, &again);
  TransformCache::Kept made;
  if (!found) {
    WarpedPicture warped = warpPicture(image.pixels, {0, 0}, across, down);
    if (!warped.pixels) return false;
    made = {SDL_CreateTextureFromSurface(sdl_, warped.pixels), warped.x, warped.y, warped.pixels->w,
            warped.pixels->h};
    SDL_FreeSurface(warped.pixels);
    if (!made.texture) return false;
    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    keepsTransformed_ ? kept_->keep(key, made) : kept_->pass(made.texture);
    found = &made;
  }
  SDL_SetTextureAlphaMod(found->texture, mod.a);
  SDL_SetTextureColorMod(found->texture, mod.r, mod.g, mod.b);
  SDL_FRect at{origin.x + found->x, origin.y + found->y, static_cast<float>(found->width),
               static_cast<float>(found->height)};
  copy(found->texture, nullptr, &at);
  return true;
}

// Scratch room of at least w x h for stretchThenBlend, grown as pictures need it.
bool Renderer::scratchFor(int w, int h) {
  if (w > kMaxGreyboxSide || h > kMaxGreyboxSide) return false;
  if (scratch_ && w <= scratchW_ && h <= scratchH_) return true;
  w = std::max(w, scratchW_), h = std::max(h, scratchH_);
  if (scratch_) SDL_DestroyTexture(scratch_);
  scratch_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  scratchW_ = scratch_ ? w : 0, scratchH_ = scratch_ ? h : 0;
  return scratch_ != nullptr;
}

// Rows top .. bottom - 1 of an unscaled copy whose top left lands on (x, y).
void Renderer::copyRows(SDL_Texture* texture, int x, int y, int width, int top, int bottom,
                        bool blend) {
  if (bottom <= top) return;
  SDL_Rect src{0, top, width, bottom - top};
  SDL_FRect dst{static_cast<float>(x), static_cast<float>(y + top), static_cast<float>(width),
                static_cast<float>(bottom - top)};
  SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  copy(texture, &src, &dst);
}

void Renderer::drawTexture(Texture& texture, Size size, const Affine& toDesign, float opacity) {
  SDL_Texture* uploaded = texture.forRenderer(sdl_, pictureScale_);
  drawImage({uploaded, texture.pixelWidth(), texture.pixelHeight(), texture.opaqueRows(),
             texture.uploadSerial(), texture.surface()},
            size, toDesign, opacity, 0xffffff);
}

void Renderer::drawGreybox(Size size, uint32_t rgb, const std::string& label,
                           const Affine& toDesign, float opacity) {
  if (size.width <= 0 || size.height <= 0 || toAlpha(opacity) == 0) return;
  Image box{nullptr,
            greyboxSide(size.width * pictureScale_),
            greyboxSide(size.height * pictureScale_),
            {}};
  box.texture = greyboxes_->get(box.width, box.height, rgb & 0xffffff, label, &box.opaque);
  drawImage(box, size, toDesign, opacity, 0xffffff);
}

void Renderer::drawText(const std::string& text, float points, uint32_t rgb, Size box,
                        const Affine& toDesign, float opacity) {
  if (toAlpha(opacity) == 0) return;
  int wrap = static_cast<int>(box.width * pictureScale_);
  auto painted =
      texts_->get(text, static_cast<int>(std::lround(points * pictureScale_)), rgb, wrap);
  if (!painted.texture) return;
  Size size{painted.width / pictureScale_, painted.height / pictureScale_};
  Affine centred =
      toDesign * Affine::translation((box.width - size.width) / 2, (box.height - size.height) / 2);
  drawImage({painted.texture, painted.width, painted.height, {}, painted.picture, painted.pixels},
            size, centred, opacity, 0xffffff);
}

void Renderer::drawRect(Size size, uint32_t rgb, const Affine& toDesign, float opacity) {
  uint8_t alpha = toAlpha(opacity);
  QuadPlacement q = placeQuad(toPixels_ * toDesign, size);
  if (alpha == 0 || q.kind == QuadPlacement::Empty) return;
  SDL_Color c = toColor(rgb, alpha);
  if (q.kind == QuadPlacement::Straight) {
    SDL_FRect dst{q.x, q.y, q.w, q.h};
    return fill(&dst, c, alpha < 255);
  }
  settleClear();  // before the state below, which it would change
  SDL_SetRenderDrawBlendMode(sdl_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  drawTriangles(nullptr, q, c);
}

void Renderer::drawDot(Vec2 centre, float radius, uint32_t rgb, const Affine& toDesign,
                       float opacity) {
  if (radius <= 0) return;
  Affine corner = toDesign * Affine::translation(centre.x - radius, centre.y - radius);
  drawImage({dotTexture(), kDotPixels, kDotPixels, {}}, {2 * radius, 2 * radius}, corner, opacity,
            rgb);
}

void Renderer::drawQuads(Texture* texture, const BatchQuad* quads, size_t count,
                         const Affine& toDesign, float opacity, bool additive) {
  SDL_Texture* image = texture ? texture->forRenderer(sdl_, pictureScale_) : dotTexture();
  if (!image || count == 0 || toAlpha(opacity) == 0) return;
  vertices_.clear();
  indices_.clear();
  Affine toPixels = toPixels_ * toDesign;
  for (size_t i = 0; i < count; ++i)
    addQuad(quads[i], toPixels, opacity, texture != nullptr);
  if (vertices_.empty()) return;
  SDL_SetTextureBlendMode(image, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  geometry(image, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
           static_cast<int>(indices_.size()));
  SDL_SetTextureBlendMode(image, SDL_BLENDMODE_BLEND);  // shared with sprites and drawDot
}

// Four corners (top left first, clockwise on screen) and the two triangles over them.
void Renderer::addQuad(const BatchQuad& q, const Affine& toPixels, float opacity, bool turns) {
  uint8_t alpha = toAlpha((q.rgba & 0xff) / 255.0f * opacity);
  if (alpha == 0 || q.size <= 0) return;
  float half = q.size / 2;
  Vec2 right{half, 0}, up{0, half};
  if (turns && q.rotation != 0) {
    Affine turn = Affine::rotation(q.rotation);
    right = turn.apply(right), up = turn.apply(up);
  }
  Affine linear = toPixels;
  linear.tx = linear.ty = 0;
  Vec2 c = toPixels.apply(q.centre), r = linear.apply(right), u = linear.apply(up);
  Vec2 corners[4] = {c - r + u, c + r + u, c + r - u, c - r - u};
  if (beyondReach(corners)) return;
  SDL_Color color = toColor(q.rgba >> 8, alpha);
  int first = static_cast<int>(vertices_.size());
  for (int k = 0; k < 4; ++k)
    vertices_.push_back({{corners[k].x, corners[k].y}, color, {kCornerU[k], kCornerV[k]}});
  for (int k : kQuadIndices)
    indices_.push_back(first + k);
}

SDL_Texture* Renderer::dotTexture() {
  if (dot_) return dot_;
  if (SDL_Surface* painted = paintDot()) {
    dot_ = SDL_CreateTextureFromSurface(sdl_, painted);
    SDL_FreeSurface(painted);
  }
  if (dot_) SDL_SetTextureBlendMode(dot_, SDL_BLENDMODE_BLEND);
  return dot_;
}

// --- photographs ---

bool Renderer::savePng(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A screen photograph is opaque: keep it RGB.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 24, SDL_PIXELFORMAT_RGB24);
  if (!shot) return fail(std::string("no memory for the picture: ") + SDL_GetError());
  if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) != 0) {
    SDL_FreeSurface(shot);
    return fail(std::string("cannot read the output: ") + SDL_GetError());
  }
  std::string partial = path + ".tmp";
  std::string why;
  bool saved = writePng(shot, partial, why);
  SDL_FreeSurface(shot);
  if (!saved) {
    std::remove(partial.c_str());
    return fail(why);
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    std::remove(partial.c_str());
    return fail("cannot rename " + partial + ": " + why);
  }
  return true;
}

}  // namespace engine
