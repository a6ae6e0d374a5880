#pragma once
// Draws the scene graph with SDL's renderer, at the output's own resolution (exact fit: the
// design area stretched in x and y each on its own), with every picture rasterised for it, so
// that a large window is sharp. At 640 x 960 a design point is a pixel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/detail/opaquerows.h"
#include "engine/geometry.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FRect;
struct SDL_Rect;
struct SDL_Color;

namespace engine {

class GreyboxCache;
class TextCache;
class TransformCache;
class Node;
class Texture;
struct DrawRecording;
struct QuadPlacement;

// One square of a batch drawn by Renderer::drawQuads, in the batch's space.
struct BatchQuad {
  Vec2 centre;
  float size = 0;      // side, in points
  float rotation = 0;  // degrees, clockwise; ignored for soft dots, which look the same turned
  uint32_t rgba = 0;   // tint and alpha, 0xRRGGBBAA
};

class Renderer {
 public:
  // Draws onto an existing SDL renderer (a window's); not owned, and it must outlive this.
  explicit Renderer(SDL_Renderer* sdl);
  // A software renderer onto a surface of this pixel size, for the headless host and tests;
  // null if SDL cannot make one.
  static std::unique_ptr<Renderer> createSoftware(int widthPixels, int heightPixels);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears to black, draws the scene (or nothing when null) and a black veil of the given
  // opacity (0..255) over it, then leaves the result in the output.
  void draw(Node* scene, int veilOpacity);
  // Draws the overlay over the finished frame and shows the output (a software surface needs no
  // showing). Captures are taken before this, so the overlay is never in a photograph.
  void present();
  // What the platform side shows over the game (its banner), drawn in output pixels.
  void setOverlay(std::function<void(Renderer&)> overlay) { overlay_ = std::move(overlay); }
  // A labelled strip across the top of the output, `heightPixels` high.
  void drawBanner(int heightPixels, uint32_t rgb, const std::string& label);
  // Writes the output as it was last drawn to a PNG file of the output's pixel size; false with
  // a reason when it cannot. The file appears under its name only once it is complete.
  bool savePng(const std::string& path, std::string* error) const;

  // Whether a frame for an output of another size is drawn at the design size and stretched
  // once, blurred but cheaper on SDL's software renderer, instead of at the output's own
  // resolution (the default): what benchmarks compare the default with.
  void setStretchOnce(bool on);
  // Pixels per design point that pictures are rasterised at for this output.
  float pictureScale() const { return pictureScale_; }

  // While set, every SDL call that draws is also written down there (see drawrecording.h); the
  // caller clears it between frames. Null (the default) records nothing.
  void setRecording(DrawRecording* recording) { recording_ = recording; }

  // Whether pictures stretched or turned the same way frame after frame are kept so and copied
  // (see transformcache.h): on by default on SDL's software renderer, the only one it helps,
  // and drawing the same pixels either way.
  void setKeepTransformed(bool on);
  size_t transformedCount() const;
  size_t transformedBytes() const;

  // Greybox looks painted and kept for reuse, and their pixel memory.
  size_t greyboxCount() const;
  size_t greyboxBytes() const;

  int outputWidth() const { return width_; }
  int outputHeight() const { return height_; }
  SDL_Renderer* sdl() const { return sdl_; }

  // --- for Node::draw ---
  // `toDesign` maps the node's content space to design points and `opacity` runs from 0 to 1.
  // Colours are 0xRRGGBB.
  //
  // A picture stretched over the content rectangle (0,0)-(size), its top row at the top.
  void drawTexture(Texture& texture, Size size, const Affine& toDesign, float opacity);
  // A greybox over the content rectangle (see sprite.h).
  void drawGreybox(Size size, uint32_t rgb, const std::string& label, const Affine& toDesign,
                   float opacity);
  // Text in the game's typeface at `points` design points, wrapped at the content rectangle's
  // width and centred in it, in colour `rgb`.
  void drawText(const std::string& text, float points, uint32_t rgb, Size box,
                const Affine& toDesign, float opacity);
  // A flat colour over the content rectangle.
  void drawRect(Size size, uint32_t rgb, const Affine& toDesign, float opacity);
  // A round dot of this colour, solid at its centre and fading out towards its radius.
  void drawDot(Vec2 centre, float radius, uint32_t rgb, const Affine& toDesign, float opacity);
  // Many squares showing one picture (or, when it is null, the soft dot of drawDot) in one SDL
  // call, each tinted by its colour and faded by its alpha times `opacity`. Additive squares
  // add their light to what is under them instead of covering it.
  void drawQuads(Texture* texture, const BatchQuad* quads, size_t count, const Affine& toDesign,
                 float opacity, bool additive);

 private:
  struct Item {
    const Node* node;
    Affine toDesign;
    float opacity;
  };
  // What a draw shows: the texture, its size in pixels and its rows opaque from edge to edge.
  struct Image {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    OpaqueRows opaque;
    uint64_t picture = 0;  // a picture's upload serial (see texture.h); 0 for the rest
    const SDL_Surface* pixels = nullptr;  // a picture's own pixels
  };
  void syncOutputSize();
  bool makeFrameTarget();
  uint32_t outputFormat() const;
  void collect(const Node& node, const Affine& parentToDesign, float parentOpacity);
  void drawItems();
  void drawVeil(int opacity);
  void drawImage(const Image& image, Size size, const Affine& toDesign, float opacity,
                 uint32_t tint);
  void copyStraight(const Image& image, const SDL_FRect& dst, SDL_Color mod);
  bool stretchThenBlend(const Image& image, int x, int y, int w, int h);
  bool scratchFor(int w, int h);
  SDL_Texture* keptStretch(const Image& image, int w, int h, SDL_Color mod);
  void stretchInto(SDL_Texture* target, const Image& image, int w, int h);
  bool drawWarped(const Image& image, const QuadPlacement& q, SDL_Color mod);
  void copyTurned(SDL_Texture* texture, const SDL_FRect& dst, double degrees, int flip);
  void copyRows(SDL_Texture* texture, int x, int y, int width, int top, int bottom, bool blend);
  void clearRowsAround(int top, int bottom);
  void settleClear();
  void sweepGreyboxes();
  void addQuad(const BatchQuad& quad, const Affine& toPixels, float opacity, bool turns);
  SDL_Texture* dotTexture();
  void setTarget(SDL_Texture* target);
  void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst);
  void geometry(SDL_Texture* texture, const SDL_Vertex* v, int vertexCount, const int* indices,
                int indexCount);
  void fill(const SDL_FRect* dst, SDL_Color color, bool blend);
  void drawTriangles(SDL_Texture* texture, const QuadPlacement& q, SDL_Color color);

  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* ownSurface_ = nullptr;  // software output, when we made it
  SDL_Texture* frame_ = nullptr;       // what the frame is drawn into, when not the output
  bool presentsFrame_ = false;         // frame_ goes to the output only as it is presented
  SDL_Texture* dot_ = nullptr;         // white soft dot, tinted per draw
  SDL_Texture* scratch_ = nullptr;     // where scaled pictures are stretched before blending
  int scratchW_ = 0, scratchH_ = 0;
  int width_ = 0, height_ = 0;
  bool software_ = false;  // SDL's software renderer, for which drawing is laid out as it likes
  bool stretchOnce_ = false;
  int frameW_ = 0, frameH_ = 0;  // what is drawn into: the output, or the design-size target
  Affine toPixels_;              // design points to the frame's pixels
  float pictureScale_ = 1;
  bool scalesEveryDraw_ = false;  // no design-size target: SDL scales each draw to the output
  bool clearPending_ = false;     // the frame's clear, until the first draw shows what it needs
  unsigned long clearsSeen_ = 0;  // of the texture cache
  unsigned long sweepAt_ = 0;     // the greybox tick to let the unused ones go at; 0: none due
  std::unique_ptr<GreyboxCache> greyboxes_;
  std::unique_ptr<TextCache> texts_;
  std::unique_ptr<TransformCache> kept_;  // pictures stretched or turned, while drawn so
  bool keepsTransformed_ = false;
  std::function<void(Renderer&)> overlay_;
  std::vector<Item> items_;           // reused from frame to frame
  std::vector<SDL_Vertex> vertices_;  // drawQuads' buffers, reused likewise
  std::vector<int> indices_;
  DrawRecording* recording_ = nullptr;
};

}  // namespace engine
