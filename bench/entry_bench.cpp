// Entering the main menu and the hub from a cold start, with the pictures as SVG (rasterised as
// each screen is built) against the very same pictures as PNG files of the same size (decoded
// instead), in one run: the longest frame of each screen's 0.5 s fade, in the game thread's own
// CPU time, the frame that builds the screen among them; and the same again once the process
// has the pictures rasterised (a screen visited before). Medians over the rounds.
//   build/bench/entry_bench [ROUNDS] [WxH] [levels|-] [BEFORE_ASSETS]
// `levels` adds each level, entered from the hub; BEFORE_ASSETS plays an older content folder
// (say, a revision's assets/ before its pictures were drawn) beside the others. With
// ENTRY_FRAMES set, every fade frame is printed with the pictures still waiting to be rasterised.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/game_run.h"
#include "engine/detail/rastercache.h"
#include "engine/detail/svg.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/texture.h"
#include "host/scenario.h"

namespace fs = std::filesystem;

namespace {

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

// A screen reached from a cold start, by a script that ends once its fade is over.
struct Screen {
  const char* name;
  const char* scene;  // the layer class entered
  std::string script;
};

std::vector<Screen> screens(bool levels) {
  const std::string menu = "wait 4.5\nexpect scene MainMenu\n";
  const std::string hub = menu + "tap play\nwait 2.5\nexpect scene GamePlaySceneSelection\n";
  std::vector<Screen> all{{"menu", "MainMenu", menu}, {"hub", "GamePlaySceneSelection", hub}};
  if (!levels) return all;
  const char* classes[] = {"GamePlaySceneRoomCleaning",
                           "GamePlaySceneMeasurment",
                           "GamePlaySceneDressCleaning",
                           "GamePlaySceneBoyDressMaking",
                           "GamePlaySceneTruckCleaning",
                           "GamePlaySceneTreatment",
                           "GamePlaySceneCat"};
  static const char* names[] = {"level1", "level2", "level3", "level4",
                                "level5", "level6", "level7"};
  for (int n = 0; n < 7; ++n) {
    std::string tap = "tap rect" + std::to_string(n + 1) + "\nwait 2.5\n";
    all.push_back({names[n], classes[n], hub + tap + "expect scene " + classes[n] + "\n"});
  }
  return all;
}

// The longest frame, in own CPU ms, of the 15 frames from the one that enters the screen (the
// fade's start, where it is built).
bool playOnce(const std::string& assets, int w, int h, const Screen& screen, double& longest) {
  bench::GameRun run(w, h, assets);
  if (!run.ok()) return false;
  engine::Director::instance().setDrawEveryFrame(true);  // as a window draws
  scenario::Scenario script;
  std::string error;
  if (!scenario::parse("entry", screen.script, script, error)) return false;
  bool entered = false;
  int left = 0;
  longest = 0;
  run.watch([&](const engine::Observation& o) {
    if (o.kind == "scene" && o.name == screen.scene) entered = true;
  });
  bool passed = run.play(
      script,
      [&] {
        double from = bench::threadCpuMs();
        bench::GameRun::runFrame();
        double ms = bench::threadCpuMs() - from;
        if (std::exchange(entered, false)) left = 15;
        if (left > 0) {
          --left;
          longest = std::max(longest, ms);
          if (std::getenv("ENTRY_FRAMES"))
            std::fprintf(stderr, "  %s frame %2d: %6.2f ms, %zu pictures pending\n", screen.name,
                         15 - left, ms, engine::TextureCache::instance().pendingCount());
        }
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
  bool levels = argc > 3 && std::string(argv[3]) != "-";  // "-": the menu and the hub only
  std::string before = argc > 4 ? argv[4] : "";           // another content root, as it was
  engine::setLogSink([](const std::string&) {});
  fs::path twin = fs::temp_directory_path() / "atelier-entry-png";
  int pictures = 0;
  if (!pngTwin(ATELIER_ASSETS, twin, pictures)) return 1;
  // SVG cold (nothing rasterised in the process yet), SVG again (the pictures kept from the
  // play before: a return to a screen), PNG, and the content given as "before"; alternated, so
  // that a busy moment of the machine hits all of them.
  std::vector<std::string> roots{ATELIER_ASSETS, ATELIER_ASSETS, twin.string()};
  if (!before.empty()) roots.push_back(before);
  std::printf(
      "entering a screen from cold at %dx%d: the longest frame of its fade, own CPU, "
      "median of %d (%d pictures)\n",
      w, h, rounds, pictures);
  std::printf("%-7s %9s %9s %9s %9s %9s\n", "screen", "svg_cold", "svg_again", "png", "cold/png",
              before.empty() ? "" : "before");
  for (const Screen& screen : screens(levels)) {
    std::vector<std::vector<double>> ms(roots.size());
    for (int r = 0; r < rounds; ++r) {
      for (size_t k = 0; k < roots.size(); ++k) {
        if (k == 0) engine::RasterCache::instance().clear();
        double longest = 0;
        if (!playOnce(roots[k], w, h, screen, longest)) return 1;
        ms[k].push_back(longest);
      }
    }
    double cold = median(ms[0]), png = median(ms[2]);
    std::printf("%-7s %9.2f %9.2f %9.2f %8.2fx", screen.name, cold, median(ms[1]), png,
                png > 0 ? cold / png : 0);
    if (!before.empty()) std::printf(" %9.2f", median(ms[3]));
    std::printf("\n");
  }
  fs::remove_all(twin);
  return 0;
}
