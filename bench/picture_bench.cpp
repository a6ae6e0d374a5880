// The pictures the game makes itself, which cost a frame of their own: a greybox painted the
// first time a screen shows a missing picture (a full-screen backdrop and a thumbnail), the
// photograph of the screen written as a PNG, and the largest shipped SVGs rasterised at 640 x
// 960 and at 1080 x 1620.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/detail/greybox.h"
#include "engine/detail/svg.h"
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
    scene->addChild(s);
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

// The shipped SVG with the most pixels, then the most bytes.
struct Largest {
  std::string path, text;
  float width = 0, height = 0;
};
const Largest& largestSvg(bool byBytes) {
  static Largest most[2];
  Largest& best = most[byBytes];
  if (!best.path.empty()) return best;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ATELIER_ASSETS)) {
    if (entry.path().extension() != ".svg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Largest one{entry.path().string(), std::string((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>())};
    std::string error;
    if (!engine::readSvgSize(one.text.data(), one.text.size(), one.width, one.height, error))
      continue;
    auto key = [byBytes](const Largest& l) {
      return byBytes ? static_cast<double>(l.text.size()) : l.width * l.height;
    };
    if (best.path.empty() || key(one) > key(best)) best = one;
  }
  return best;
}

void RasteriseSvg(benchmark::State& state) {
  const Largest& svg = largestSvg(state.range(0) != 0);
  float scale = state.range(1) / 1000.0f;
  if (svg.path.empty()) return state.SkipWithError("no SVG");
  state.SetLabel(std::filesystem::relative(svg.path, ATELIER_ASSETS).string() + " " +
                 std::to_string(svg.text.size()) + " bytes");
  for (auto _ : state) {
    std::string error;
    SDL_Surface* s = engine::rasterizeSvg(svg.text.data(), svg.text.size(), scale, error);
    if (!s) return state.SkipWithError(error.c_str());
    SDL_FreeSurface(s);
  }
}
// {by pixels (0) or by bytes (1), scale x 1000}
BENCHMARK(RasteriseSvg)
    ->Args({0, 1000})
    ->Args({0, 1688})
    ->Args({1, 1000})
    ->Args({1, 1688})
    ->Unit(benchmark::kMillisecond);

}  // namespace
