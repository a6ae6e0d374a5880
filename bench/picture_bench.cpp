// The pictures the game makes itself, which cost a frame of their own: a greybox painted the
// first time a screen shows a missing picture (a full-screen backdrop and a thumbnail), and the
// photograph of the screen written as a PNG.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/greybox.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace {

void PaintGreybox(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    SDL_Surface* s = engine::paintGreybox(w, h, 0x8fb3c9, "", nullptr);
    benchmark::DoNotOptimize(s);
    SDL_FreeSurface(s);
  }
}
BENCHMARK(PaintGreybox)->Args({640, 960})->Args({100, 100})->Unit(benchmark::kMillisecond);

// A frame of greyboxes of every colour, written where a level writes its photograph.
void Photograph(benchmark::State& state) {
  auto renderer = engine::Renderer::createSoftware(640, 960);
  engine::RefPtr<engine::Scene> scene = engine::Scene::create();
  for (int i = 0; i < 24; ++i) {
    auto s = engine::Sprite::create("photo" + std::to_string(i) + ".png");
    s->setPosition(static_cast<float>(60 + (i % 6) * 100), static_cast<float>(100 + (i / 6) * 220));
    s->setScale(1.5f);
    scene->addChild(s.get());
  }
  renderer->draw(scene.get(), 0);
  const std::string path = "/tmp/atelier-bench-photo-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    std::string error;
    if (!renderer->savePng(path, &error)) state.SkipWithError(error.c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(Photograph)->Unit(benchmark::kMillisecond);

}  // namespace
