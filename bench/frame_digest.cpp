// Prints a digest of every frame the game draws while it plays each scenario given, so that two
// builds can be shown to draw the very same pixels: a change meant to make drawing cheaper must
// leave every digest as it was.
//
//   frame_digest [--size WxH] [--frames FILE] SCENARIO...
//
// One line per scenario: its frames and the digest of all of them. --frames also writes one
// line per frame (scenario, frame, digest), to find the first frame where two builds differ.
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace {

uint64_t digest(const std::vector<uint32_t>& pixels) {
  uint64_t h = 14695981039346656037ull;
  for (uint32_t p : pixels)
    h = (h ^ (p & 0xffffff)) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640, height = 960;
  FILE* frames = nullptr;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else if (arg == "--frames" && i + 1 < argc) {
      frames = std::fopen(argv[++i], "w");
      if (!frames) return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: frame_digest [--size WxH] [--frames FILE] SCENARIO...\n");
    return 2;
  }
  engine::setLogSink([](const std::string&) {});
  int failed = 0;
  for (const std::string& file : files) {
    scenario::Scenario script;
    std::string error;
    if (!scenario::load(file, script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    bench::GameRun run(width, height);
    engine::Director::instance().setDrawEveryFrame(true);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint64_t all = 14695981039346656037ull;
    long count = 0;
    auto step = [&] {
      bench::GameRun::runFrame();
      SDL_RenderReadPixels(run.renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                           width * 4);
      uint64_t h = digest(pixels);
      all = (all ^ h) * 1099511628211ull;
      if (frames)
        std::fprintf(frames, "%s %ld %016llx\n", file.c_str(), count, (unsigned long long)h);
      ++count;
    };
    bool passed = run.play(script, step, &error);
    if (!passed) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ++failed;
    }
    std::printf("%s %ld frames %016llx%s\n", file.c_str(), count, (unsigned long long)all,
                passed ? "" : " (failed)");
  }
  if (frames) std::fclose(frames);
  return failed ? 1 : 0;
}
