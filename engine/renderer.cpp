#include "engine/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/director.h"
#include "engine/greybox.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/quad.h"
#include "engine/texture.h"

namespace engine {
namespace {
constexpr int kDesignW = static_cast<int>(Director::kDesignSize.width);
constexpr int kDesignH = static_cast<int>(Director::kDesignSize.height);
// Greyboxes larger than this are painted at this size and stretched, to bound their memory.
constexpr int kMaxGreyboxSide = 2048;
constexpr int kDotPixels = 64;

uint8_t toAlpha(float opacity) {
  return static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255 + 0.5f);
}

SDL_Color toColor(uint32_t rgb, uint8_t alpha) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb), alpha};
}

// Design points (origin bottom left, y up) to pixels of the design-size frame (y down).
const Affine kDesignToPixels{1, 0, 0, -1, 0, static_cast<float>(kDesignH)};

// Where drawing is left to SDL as it stands: the frame and as much again on every side. A
// picture reaching further is cut to this first (see clipQuad).
const Rect kDrawBounds{{-kDesignW, -kDesignH}, {3.0f * kDesignW, 3.0f * kDesignH}};

int greyboxSide(float points) {
  return std::clamp(static_cast<int>(std::lround(points)), 1, kMaxGreyboxSide);
}

// Two triangles over the quad's corners; colour and alpha ride on the vertices because SDL
// ignores a texture's modulation here.
void drawTriangles(SDL_Renderer* sdl, SDL_Texture* texture, const QuadPlacement& q, SDL_Color c) {
  static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = {{q.corners[i].x, q.corners[i].y}, c, {kU[i], kV[i]}};
  SDL_RenderGeometry(sdl, texture, v, 4, kIndices, 6);
}

// The part of a turned or warped quad inside kDrawBounds, as triangles fanned out from its
// centre. Not two triangles over a rectangle: SDL's software renderer copies those as a
// rectangle of whole texels. A picture showing less than a texel across the part is left out:
// the software renderer's triangles cannot sample that finely (it reads past the picture).
void drawClipped(SDL_Renderer* sdl, SDL_Texture* texture, const QuadPlacement& q, SDL_Color c) {
  std::vector<QuadVertex> poly = clipQuad(q, kDrawBounds);
  if (poly.empty()) return;
  int w = 1, h = 1;
  if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return;
  Vec2 low = poly[0].uv, high = poly[0].uv, centreAt, centreUv;
  for (const QuadVertex& p : poly) {
    low = {std::min(low.x, p.uv.x), std::min(low.y, p.uv.y)};
    high = {std::max(high.x, p.uv.x), std::max(high.y, p.uv.y)};
    centreAt = centreAt + p.at * (1.0f / poly.size());
    centreUv = centreUv + p.uv * (1.0f / poly.size());
  }
  if (texture && ((high.x - low.x) * w < 1 || (high.y - low.y) * h < 1)) return;
  std::vector<SDL_Vertex> v = {{{centreAt.x, centreAt.y}, c, {centreUv.x, centreUv.y}}};
  for (const QuadVertex& p : poly)
    v.push_back({{p.at.x, p.at.y}, c, {p.uv.x, p.uv.y}});
  std::vector<int> indices;
  int n = static_cast<int>(poly.size());
  for (int i = 1; i <= n; ++i)
    indices.insert(indices.end(), {0, i, i % n + 1});
  SDL_RenderGeometry(sdl, texture, v.data(), static_cast<int>(v.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

// The part of a straight quad inside kDrawBounds, as copies of whole texels.
void drawCut(SDL_Renderer* sdl, SDL_Texture* texture, const QuadPlacement& q) {
  int w = 0, h = 0;
  if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return;
  int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
  for (const TexelCopy& piece : cutStraight(q, w, h, kDrawBounds)) {
    SDL_Rect src{piece.sx, piece.sy, piece.sw, piece.sh};
    SDL_FRect dst{piece.x, piece.y, piece.w, piece.h};
    SDL_RenderCopyExF(sdl, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
}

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

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), greyboxes_(std::make_unique<GreyboxCache>(sdl)) {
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
  if (dot_) SDL_DestroyTexture(dot_);
  if (design_) SDL_DestroyTexture(design_);
  if (ownSurface_) {
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(ownSurface_);
  }
}

void Renderer::syncOutputSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  if (w == width_ && h == height_) return;
  width_ = w, height_ = h;
  SDL_RenderSetScale(sdl_, 1, 1);  // undoes the fallback below, should the size change again
  if (design_) SDL_DestroyTexture(design_);
  design_ = nullptr;
  if (w == kDesignW && h == kDesignH) return;
  design_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kDesignW,
                              kDesignH);
  if (!design_) {
    log("renderer: no design-size target (%s); scaling every draw instead", SDL_GetError());
    SDL_RenderSetScale(sdl_, static_cast<float>(w) / kDesignW, static_cast<float>(h) / kDesignH);
    return;
  }
  SDL_SetTextureBlendMode(design_, SDL_BLENDMODE_NONE);
}

// --- the frame ---

void Renderer::draw(Node* scene, int veilOpacity) {
  syncOutputSize();
  if (design_) SDL_SetRenderTarget(sdl_, design_);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  if (scene) {
    collect(*scene, Affine{}, 1);
    drawItems();
  }
  drawVeil(veilOpacity);
  if (design_) {
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderCopy(sdl_, design_, nullptr, nullptr);
  }
}

void Renderer::present() {
  if (overlay_) overlay_(*this);
  if (!ownSurface_) SDL_RenderPresent(sdl_);
}

void Renderer::drawBanner(int heightPixels, uint32_t rgb, const std::string& label) {
  if (heightPixels <= 0) return;
  float sx = 1, sy = 1;
  SDL_RenderGetScale(sdl_, &sx, &sy);
  SDL_RenderSetScale(sdl_, 1, 1);
  int h = std::min(heightPixels, height_);
  SDL_Rect strip{0, 0, width_, h};
  if (SDL_Texture* look = greyboxes_->get(width_, h, rgb, label)) {
    SDL_RenderCopy(sdl_, look, nullptr, &strip);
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
  SDL_SetRenderDrawBlendMode(sdl_, opacity >= 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, static_cast<uint8_t>(std::min(opacity, 255)));
  SDL_RenderFillRect(sdl_, nullptr);
}

// --- drawing helpers ---

void Renderer::drawImage(SDL_Texture* texture, Size size, const Affine& toDesign, float opacity,
                         uint32_t tint) {
  uint8_t alpha = toAlpha(opacity);
  if (!texture || alpha == 0) return;
  QuadPlacement q = placeQuad(kDesignToPixels * toDesign, size);
  SDL_Color c = toColor(tint, alpha);
  if (q.kind == QuadPlacement::Empty) return;
  bool within = quadWithin(q, kDrawBounds);
  if (q.kind != QuadPlacement::Straight && !within) return drawClipped(sdl_, texture, q, c);
  if (q.kind == QuadPlacement::Warped) return drawTriangles(sdl_, texture, q, c);
  SDL_SetTextureAlphaMod(texture, alpha);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  if (!within) return drawCut(sdl_, texture, q);
  SDL_FRect dst{q.x, q.y, q.w, q.h};
  int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
  if (q.kind == QuadPlacement::Straight && flip == 0) {
    SDL_RenderCopyF(sdl_, texture, nullptr, &dst);
  } else {
    SDL_RenderCopyExF(sdl_, texture, nullptr, &dst, q.degrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
  }
}

void Renderer::drawTexture(Texture& texture, Size size, const Affine& toDesign, float opacity) {
  drawImage(texture.forRenderer(sdl_), size, toDesign, opacity, 0xffffff);
}

void Renderer::drawGreybox(Size size, uint32_t rgb, const std::string& label,
                           const Affine& toDesign, float opacity) {
  if (size.width <= 0 || size.height <= 0 || toAlpha(opacity) == 0) return;
  SDL_Texture* box =
      greyboxes_->get(greyboxSide(size.width), greyboxSide(size.height), rgb & 0xffffff, label);
  drawImage(box, size, toDesign, opacity, 0xffffff);
}

void Renderer::drawRect(Size size, uint32_t rgb, const Affine& toDesign, float opacity) {
  uint8_t alpha = toAlpha(opacity);
  QuadPlacement q = placeQuad(kDesignToPixels * toDesign, size);
  if (alpha == 0 || q.kind == QuadPlacement::Empty) return;
  SDL_Color c = toColor(rgb, alpha);
  SDL_SetRenderDrawBlendMode(sdl_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  if (!quadWithin(q, kDrawBounds)) return drawClipped(sdl_, nullptr, q, c);
  if (q.kind != QuadPlacement::Straight) return drawTriangles(sdl_, nullptr, q, c);
  SDL_FRect dst{q.x, q.y, q.w, q.h};
  SDL_RenderFillRectF(sdl_, &dst);
}

void Renderer::drawDot(Vec2 centre, float radius, uint32_t rgb, const Affine& toDesign,
                       float opacity) {
  if (radius <= 0) return;
  Affine corner = toDesign * Affine::translation(centre.x - radius, centre.y - radius);
  drawImage(dotTexture(), {2 * radius, 2 * radius}, corner, opacity, rgb);
}

void Renderer::drawQuads(Texture* texture, const BatchQuad* quads, size_t count,
                         const Affine& toDesign, float opacity, bool additive) {
  SDL_Texture* image = texture ? texture->forRenderer(sdl_) : dotTexture();
  if (!image || count == 0 || toAlpha(opacity) == 0) return;
  vertices_.clear();
  indices_.clear();
  Affine toPixels = kDesignToPixels * toDesign;
  oversized_.clear();
  for (size_t i = 0; i < count; ++i)
    addQuad(quads[i], toPixels, opacity, texture != nullptr);
  if (vertices_.empty() && oversized_.empty()) return;
  SDL_SetTextureBlendMode(image, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  if (!vertices_.empty()) {
    SDL_RenderGeometry(sdl_, image, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
  }
  for (const auto& [quad, rgba] : oversized_)
    drawClipped(sdl_, image, quad, toColor(rgba >> 8, static_cast<uint8_t>(rgba)));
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
  SDL_Color color = toColor(q.rgba >> 8, alpha);
  int first = static_cast<int>(vertices_.size());
  Vec2 corners[4] = {c - r + u, c + r + u, c + r - u, c - r - u};
  QuadPlacement placed;
  placed.kind = QuadPlacement::Warped;
  std::copy(std::begin(corners), std::end(corners), placed.corners);
  if (!quadWithin(placed, kDrawBounds)) {
    oversized_.push_back({placed, (q.rgba & 0xffffff00) | alpha});
    return;
  }
  static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k)
    vertices_.push_back({{corners[k].x, corners[k].y}, color, {kU[k], kV[k]}});
  for (int k : {0, 1, 2, 0, 2, 3})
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
  int saved = IMG_SavePNG(shot, partial.c_str());
  SDL_FreeSurface(shot);
  if (saved != 0) {
    std::string why = IMG_GetError();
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
