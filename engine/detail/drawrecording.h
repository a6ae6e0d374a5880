#pragma once
// What the renderer asked SDL to do, call by call, with the state each call drew with. Playing a
// recording back is SDL alone drawing the very same frame: the benchmarks' baseline, and a check
// that nothing the renderer draws goes around the record.
#include <SDL2/SDL.h>

#include <vector>

namespace engine {

struct DrawCall {
  enum Kind { Clear, Target, Copy, Fill, Geometry } kind = Clear;
  // Copy, Geometry (null: untextured triangles) and Target (null: the output itself).
  SDL_Texture* texture = nullptr;
  bool whole = false;  // Copy and Fill: over the whole target rather than `dst`
  SDL_FRect dst{};
  bool part = false;  // Copy: of `src` rather than the whole texture
  SDL_Rect src{};
  bool turned = false;  // Copy: drawn with SDL_RenderCopyExF, turned and flipped as below
  double degrees = 0;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  // Copy: the texture's colour and alpha modulation; Clear and Fill: the draw colour.
  SDL_Color color{255, 255, 255, 255};
  // Copy and Geometry: the texture's blend mode; Fill and untextured Geometry: the draw blend mode.
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;  // Geometry
};

struct DrawRecording {
  std::vector<DrawCall> calls;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

  void clear();
  // Appends a Geometry call and copies its triangles.
  void addGeometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* v, int vertexCount,
                   const int* indices, int indexCount);
};

// Makes the recorded calls on `sdl`, the renderer that owns the recorded textures, setting each
// call's state just before it as a program drawing by itself with SDL would.
void replay(SDL_Renderer* sdl, const DrawRecording& recording);

}  // namespace engine
