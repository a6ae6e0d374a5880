#pragma once
// Draws the scene graph with SDL's renderer. The frame is drawn at the design size and, when the
// output differs, stretched once onto it (exact fit: x and y each on its own), because
// stretching every sprite costs several times more with the software renderer.
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Scene;
class Node;

class Renderer {
 public:
  // Draws onto an existing SDL renderer (a window's); not owned.
  explicit Renderer(SDL_Renderer* sdl);
  // A software renderer onto a surface of this pixel size, for the headless host and tests.
  static std::unique_ptr<Renderer> createSoftware(int widthPixels, int heightPixels);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears to black, draws the scene (or nothing when null) and a black veil of the given
  // opacity (0..255) over it, then leaves the result in the output.
  void draw(Node* scene, int veilOpacity);
  // Shows the output (windows only; a software surface needs nothing).
  void present();
  // Writes the output as it was last drawn to a PNG file of the output's pixel size; false with
  // a reason when it cannot.
  bool savePng(const std::string& path, std::string* error) const;

  int outputWidth() const { return width_; }
  int outputHeight() const { return height_; }
  SDL_Renderer* sdl() const { return sdl_; }

 private:
  struct Greyboxes;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* ownSurface_ = nullptr;  // software output, when we made it
  SDL_Texture* design_ = nullptr;      // design-size target when the output differs
  int width_ = 0, height_ = 0;
  std::unique_ptr<Greyboxes> greyboxes_;
};

}  // namespace engine
