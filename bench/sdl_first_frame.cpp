// The start-up baseline: SDL alone opening what the game's host opens and showing one black
// frame, timed the way the hosts time theirs (milliseconds since static initialisation).
//
//   sdl_first_frame window     a 480 x 720 window with a renderer, as the window host makes it
//   sdl_first_frame headless   a 640 x 960 software renderer on a surface, as the headless host
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();

double msSinceStart() {
  return std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
}

int window() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("Atelier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480,
                                   720, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (w && !r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "sdl_first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  std::printf("sdl: first frame presented %.1f ms after start\n", msSinceStart());
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

int headless() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!r) {
    std::fprintf(stderr, "sdl_first_frame: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderFlush(r);
  std::printf("sdl: first frame drawn %.1f ms after start\n", msSinceStart());
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "window") == 0) return window();
  if (argc == 2 && std::strcmp(argv[1], "headless") == 0) return headless();
  std::fprintf(stderr, "usage: sdl_first_frame window|headless\n");
  return 2;
}
