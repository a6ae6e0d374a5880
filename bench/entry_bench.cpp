// Entering the main menu and the hub from a cold start, with the pictures as SVG (rasterised as
// each screen is built) against the very same pictures as PNG files of the same size (decoded
// instead), in one run: the longest frame of each screen's 0.5 s fade, in the game thread's own
// CPU time, the frame that builds the screen among them; and the same again once the process
// has the pictures rasterised (a screen visited before). Medians over the rounds.
//   build/bench/entry_bench [ROUNDS] [WxH]
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/rastercache.h"
#include "engine/svg.h"
#include "engine/texture.h"
#include "host/scenario.h"

namespace fs = std::filesystem;

namespace {

double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A copy of the content with every SVG replaced by a PNG of it at one pixel a point.
bool pngTwin(const fs::path& from, const fs::path& to, int& pictures) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(to)) {
    if (entry.path().extension() != ".svg") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    SDL_Surface* s = engine::rasterizeSvg(text.data(), text.size(), 1, error);
    if (!s) {
      std::fprintf(stderr, "entry_bench: %s: %s\n", entry.path().c_str(), error.c_str());
      return false;
    }
    fs::path png = entry.path();
    png.replace_extension(".png");
    bool saved = IMG_SavePNG(s, png.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!saved) return false;
    ++pictures;
  }
  for (auto it = fs::recursive_directory_iterator(to); it != fs::end(it); ++it) {
    if (it->path().extension() == ".svg") fs::remove(it->path());
  }
  return true;
}

struct Entry {
  double menu = 0, hub = 0;  // the longest frame of each screen's fade, ms of own CPU
};

// From a cold start to the menu and on to the hub; each screen's fade is the 15 frames from the
// one that enters it (the fade's start, where it is built).
bool playOnce(const std::string& assets, int w, int h, Entry& out) {
  bench::GameRun run(w, h, assets);
  if (!run.ok()) return false;
  engine::Director::instance().setDrawEveryFrame(true);  // as a window draws
  scenario::Scenario script;
  std::string error;
  if (!scenario::parse("entry",
                       "wait 4.5\nexpect scene MainMenu\ntap play\nwait 2.5\n"
                       "expect scene GamePlaySceneSelection\n",
                       script, error))
    return false;
  std::string entered;
  int left = 0;
  double* longest = nullptr;
  run.watch([&](const engine::Observation& o) {
    if (o.kind != "scene") return;
    entered = o.name;
    if (std::getenv("ENTRY_FRAMES"))
      std::fprintf(stderr, "scene %s %s\n", o.name.c_str(), o.detail.c_str());
  });
  bool passed = run.play(
      script,
      [&] {
        double from = threadMs();
        bench::GameRun::runFrame();
        double ms = threadMs() - from;
        if (!entered.empty()) {
          longest = entered == "MainMenu"                 ? &out.menu
                    : entered == "GamePlaySceneSelection" ? &out.hub
                                                          : nullptr;
          left = 15;
          entered.clear();
        }
        if (longest && left-- > 0) *longest = std::max(*longest, ms);
        if (longest && left >= 0 && std::getenv("ENTRY_FRAMES"))
          std::fprintf(stderr, "  frame %2d: %6.2f ms, %zu pictures pending\n", 15 - left, ms,
                       engine::TextureCache::instance().pendingCount());
      },
      &error);
  if (!passed) std::fprintf(stderr, "entry_bench: %s\n", error.c_str());
  return passed;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int w = 640, h = 960;
  if (argc > 2) std::sscanf(argv[2], "%dx%d", &w, &h);
  engine::setLogSink([](const std::string&) {});
  fs::path twin = fs::temp_directory_path() / "atelier-entry-png";
  int pictures = 0;
  if (!pngTwin(ATELIER_ASSETS, twin, pictures)) return 1;
  // SVG cold (nothing rasterised in the process yet), SVG again (the pictures kept from the
  // play before: a return to a screen), PNG; alternated, so that a busy moment of the machine
  // hits all three.
  std::vector<double> menu[3], hub[3];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      if (k == 0) engine::RasterCache::instance().clear();
      Entry e;
      if (!playOnce(k < 2 ? ATELIER_ASSETS : twin.string(), w, h, e)) return 1;
      menu[k].push_back(e.menu);
      hub[k].push_back(e.hub);
    }
  }
  fs::remove_all(twin);
  std::printf(
      "entering a screen from cold at %dx%d: the longest frame of its fade, own CPU, "
      "median of %d (%d pictures)\n",
      w, h, rounds, pictures);
  std::printf("%-6s %10s %10s %10s %8s\n", "screen", "svg_cold", "svg_again", "png", "cold/png");
  for (auto [name, v] : {std::pair{"menu", menu}, std::pair{"hub", hub}}) {
    double cold = median(v[0]), again = median(v[1]), png = median(v[2]);
    std::printf("%-6s %10.2f %10.2f %10.2f %7.2fx\n", name, cold, again, png,
                png > 0 ? cold / png : 0);
  }
  return 0;
}
