#pragma once
// Draws the scene graph with SDL's renderer. The frame is drawn at the design size and, when the
// output differs, stretched once onto it (exact fit: x and y each on its own), because
// stretching every sprite costs several times more with the software renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry.h"
#include "engine/quad.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class GreyboxCache;
class Node;
class Texture;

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
  void syncOutputSize();
  void collect(const Node& node, const Affine& parentToDesign, float parentOpacity);
  void drawItems();
  void drawVeil(int opacity);
  void drawImage(SDL_Texture* texture, Size size, const Affine& toDesign, float opacity,
                 uint32_t tint);
  void addQuad(const BatchQuad& quad, const Affine& toPixels, float opacity, bool turns);
  SDL_Texture* dotTexture();

  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* ownSurface_ = nullptr;  // software output, when we made it
  SDL_Texture* design_ = nullptr;      // design-size target when the output differs
  SDL_Texture* dot_ = nullptr;         // white soft dot, tinted per draw
  int width_ = 0, height_ = 0;
  std::unique_ptr<GreyboxCache> greyboxes_;
  std::function<void(Renderer&)> overlay_;
  std::vector<Item> items_;           // reused from frame to frame
  std::vector<SDL_Vertex> vertices_;  // drawQuads' buffers, reused likewise
  std::vector<int> indices_;
  std::vector<std::pair<QuadPlacement, uint32_t>> oversized_;  // and its quads cut apart, RGBA
};

}  // namespace engine
