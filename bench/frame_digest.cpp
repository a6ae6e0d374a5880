// Prints a digest of every frame the game draws while it plays each scenario given, so that two
// builds can be shown to draw the very same pixels: a change meant to make drawing cheaper must
// leave every digest as it was, and one that changes pixels on purpose can be measured.
//
//   frame_digest [--size WxH] [--frames FILE] [--raw FILE | --against FILE] SCENARIO...
//
// One line per scenario: its frames and the digest of all of them. --frames also writes one
// line per frame (scenario, frame, digest), to find the first frame where two builds differ.
// --raw writes every frame's pixels to FILE (a pipe, usually) and --against reads another
// build's from there and says how many frames and pixels differ, and by how much at most.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Frames and pixels (colour only) that differ between two builds, and the largest difference
// of one colour channel.
struct Difference {
  long frames = 0;
  long long pixels = 0;
  int most = 0;
  void add(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    long long before = pixels;
    for (size_t i = 0; i < a.size(); ++i) {
      uint32_t x = a[i] & 0xffffff, y = b[i] & 0xffffff;
      if (x == y) continue;
      ++pixels;
      for (int shift : {0, 8, 16}) {
        int d =
            std::abs(static_cast<int>((x >> shift) & 0xff) - static_cast<int>((y >> shift) & 0xff));
        most = std::max(most, d);
      }
    }
    frames += pixels > before;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int width = 640, height = 960;
  FILE* frames = nullptr;
  FILE* raw = nullptr;
  FILE* against = nullptr;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else if (arg == "--frames" && i + 1 < argc) {
      frames = std::fopen(argv[++i], "w");
      if (!frames) return 2;
    } else if (arg == "--raw" && i + 1 < argc) {
      raw = std::fopen(argv[++i], "wb");
      if (!raw) return 2;
    } else if (arg == "--against" && i + 1 < argc) {
      against = std::fopen(argv[++i], "rb");
      if (!against) return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: frame_digest [--size WxH] [--frames FILE] [--raw FILE | --against FILE] "
                 "SCENARIO...\n");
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
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height), other(pixels.size());
    uint64_t all = 14695981039346656037ull;
    long count = 0;
    Difference difference;
    auto step = [&] {
      bench::GameRun::runFrame();
      SDL_RenderReadPixels(run.renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                           width * 4);
      if (raw) std::fwrite(pixels.data(), 4, pixels.size(), raw);
      if (against && std::fread(other.data(), 4, other.size(), against) == other.size())
        difference.add(pixels, other);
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
    std::printf("%s %ld frames %016llx%s", file.c_str(), count, (unsigned long long)all,
                passed ? "" : " (failed)");
    if (against) {
      std::printf(": %ld frames, %lld pixels differ from the other build's, by up to %d/255",
                  difference.frames, difference.pixels, difference.most);
    }
    std::printf("\n");
  }
  for (FILE* f : {frames, raw, against}) {
    if (f) std::fclose(f);
  }
  return failed ? 1 : 0;
}
