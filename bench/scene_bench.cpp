// Each screen of the game at its busiest, reached by playing the game's own scenarios in this
// process: the main menu and the hub with a finger dragging its trail, and each level a moment
// after a thumbnail was picked while the previous pick's arrival burst still plays, so that its
// fly-in and trail are in the air over the burst. The last frames of that play are measured:
// the director's whole frame (input, actions, particles, drawing), and, right after each, SDL
// alone making the very calls the renderer made in it, recorded as it drew. The longest frame,
// counting the two before those (a level's pick: the finger down and up), is kept apart: it
// holds what a pick loads and paints. For an output of another size than the design, each
// measured frame is also drawn again twice without advancing: as the engine draws it (at the
// design size, stretched once) and with every picture stretched to the output as it is drawn,
// to show what stretching once saves.
#include "bench/scene_bench.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/game_run.h"
#include "engine/detail/drawrecording.h"
#include "engine/director.h"
#include "engine/renderer.h"

namespace bench {
namespace {

constexpr int kWindow = 15;  // frames measured: the last half second of the play
constexpr int kPick = 2;     // frames before them that count for the longest frame only
constexpr int kWarm = 30;    // frames drawn before those, unmeasured: the screen's own greyboxes
                             // are painted and its pictures uploaded by then
constexpr int kIterations = 7;
constexpr double kBudgetMs = 1000.0 / 30;
const char* const kScenarios = ATELIER_SOURCE "/tests/scenarios/";

struct BusyScene {
  const char* name;
  const char* file;      // a scenario of tests/scenarios
  const char* lastLine;  // played up to this line
  int occurrence;
  const char* then;  // and then these commands
};

// A drag that avoids every button: the menu's play and more-games buttons and the hub's level
// areas and home button.
const char* const kMenuDrag = "wait 1\npress 100 400\nmoveto 540 650 30\n";
const char* const kHubDrag = "wait 1\npress 120 820\nmoveto 560 820 30\n";
const char* const kPickInFlight = "wait 0.5\n";

const BusyScene kScenes[] = {
    {"menu", "main_menu.scn", "expect played breathing", 1, kMenuDrag},
    {"hub", "main_menu.scn", "expect scene GamePlaySceneSelection", 2, kHubDrag},
    {"level1", "level1_room_cleaning.scn", "tap Grid/3", 1, kPickInFlight},
    {"level2", "level2_measurement.scn", "tap grid/5", 1, kPickInFlight},
    {"level3", "level3_dresscleaning.scn", "tap gridItems/6", 1, kPickInFlight},
    {"level4", "level4_boy.scn", "tap GridTie/4", 1, kPickInFlight},
    {"level5", "level5_truck.scn", "tap gridItems/2", 1, kPickInFlight},
    {"level6", "level6_treatment.scn", "tap grid/3", 1, kPickInFlight},
    {"level7", "level7_cat.scn", "tap grid/1", 2, kPickInFlight},
};

struct OutputSize {
  int width, height;
};
const OutputSize kSizes[] = {{640, 960}, {480, 720}, {1080, 1620}};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct Totals {
  double engine = 0, raw = 0;         // seconds
  double longest = 0;                 // the longest engine frame, window and pick
  double drawOnce = 0, drawEach = 0;  // draws only, stretched once and at the output's pixels
  long calls = 0, quads = 0;
};

// The frame drawn again, without advancing, at the output's own resolution (the default) and
// stretched once from the design size. Changing the way rasterises every picture again, so each
// way is drawn once untimed first. Templates, so that compare.sh can build this file against
// revisions older than the choice (there, stretching once was the default and the other way
// stretched each picture).
template <class R>
void drawBothWays(R& renderer, Totals& totals) {
  auto draw = [&renderer] {
    Clock::time_point from = Clock::now();
    engine::Director::instance().render();
    SDL_RenderFlush(renderer.sdl());
    return seconds(from, Clock::now());
  };
  if constexpr (requires { renderer.pictureScale(); }) {
    totals.drawEach += draw();
    renderer.setStretchOnce(true);
    draw();
    totals.drawOnce += draw();
    renderer.setStretchOnce(false);
    draw();
  } else if constexpr (requires { renderer.setStretchOnce(false); }) {
    totals.drawOnce += draw();
    renderer.setStretchOnce(false);
    totals.drawEach += draw();
    renderer.setStretchOnce(true);
  }
}

// Plays the scene's script once, measuring its last kWindow frames into `totals`.
bool measureOnce(const scenario::Scenario& script, int frames, OutputSize size, Totals& totals,
                 std::string& error) {
  GameRun run(size.width, size.height);
  if (!run.ok()) {
    error = "the game did not start";
    return false;
  }
  engine::Renderer& renderer = run.renderer();
  engine::DrawRecording recording;
  int frame = 0;
  auto step = [&] {
    int fromEnd = frames - frame++;
    if (fromEnd > kWindow + kPick + kWarm) return GameRun::runFrame();
    engine::Director::instance().setDrawEveryFrame(true);
    if (fromEnd > kWindow + kPick) return GameRun::runFrame();
    if (fromEnd > kWindow) {
      Clock::time_point start = Clock::now();
      GameRun::runFrame();
      SDL_RenderFlush(renderer.sdl());
      totals.longest = std::max(totals.longest, seconds(start, Clock::now()));
      return;
    }
    recording.clear();
    renderer.setRecording(&recording);
    Clock::time_point start = Clock::now();
    GameRun::runFrame();
    SDL_RenderFlush(renderer.sdl());
    Clock::time_point drawn = Clock::now();
    renderer.setRecording(nullptr);
    engine::replay(renderer.sdl(), recording);
    SDL_RenderFlush(renderer.sdl());
    totals.engine += seconds(start, drawn);
    totals.raw += seconds(drawn, Clock::now());
    totals.longest = std::max(totals.longest, seconds(start, drawn));
    bool last = fromEnd == 1, scaled = size.width != 640 || size.height != 960;
    if (last && scaled) drawBothWays(renderer, totals);
    totals.calls += static_cast<long>(recording.calls.size());
    totals.quads += static_cast<long>(recording.indices.size() / 6);
  };
  if (!run.play(script, step, &error)) return false;
  if (frame != frames) {
    error = "the play ran " + std::to_string(frame) + " frames, not " + std::to_string(frames);
    return false;
  }
  return true;
}

int countFrames(const scenario::Scenario& script, std::string& error) {
  GameRun run(640, 960);
  int frames = 0;
  if (!run.play(
          script, [&] { ++frames, GameRun::runFrame(); }, &error))
    return -1;
  return frames;
}

void sceneFrame(benchmark::State& state, const BusyScene& scene, OutputSize size) {
  scenario::Scenario script;
  std::string error;
  ScriptPart part{std::string(kScenarios) + scene.file, "", scene.lastLine, scene.occurrence,
                  scene.then};
  if (!loadPart(part, script, error)) return state.SkipWithError(error.c_str());
  int frames = countFrames(script, error);
  if (frames < kWindow + kPick + kWarm) return state.SkipWithError(("too short: " + error).c_str());
  // Medians over the plays: a shared machine adds time to some of them, never takes any away.
  std::vector<Totals> plays;
  for (auto _ : state) {
    Totals one;
    if (!measureOnce(script, frames, size, one, error)) return state.SkipWithError(error.c_str());
    state.SetIterationTime(one.engine / kWindow);
    plays.push_back(one);
  }
  auto median = [&plays](auto field) {
    std::vector<double> v;
    for (const Totals& t : plays)
      v.push_back(field(t));
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  double engineMs = median([](const Totals& t) { return t.engine / kWindow * 1e3; });
  state.counters["engine_ms"] = engineMs;
  state.counters["sdl_ms"] = median([](const Totals& t) { return t.raw / kWindow * 1e3; });
  state.counters["ratio"] =
      median([](const Totals& t) { return t.raw > 0 ? t.engine / t.raw : 0; });
  state.counters["budget_pct"] = engineMs / kBudgetMs * 100;
  state.counters["worst_ms"] = median([](const Totals& t) { return t.longest * 1e3; });
  state.counters["each_vs_once"] =
      median([](const Totals& t) { return t.drawOnce > 0 ? t.drawEach / t.drawOnce : 0; });
  state.counters["calls"] = median([](const Totals& t) { return double(t.calls) / kWindow; });
  state.counters["quads"] = median([](const Totals& t) { return double(t.quads) / kWindow; });
}

std::string benchName(const BusyScene& scene, OutputSize size) {
  return "Scene/" + std::string(scene.name) + "/" + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

}  // namespace

void registerSceneBenchmarks() {
  for (OutputSize size : kSizes) {
    for (const BusyScene& scene : kScenes) {
      benchmark::RegisterBenchmark(benchName(scene, size).c_str(), sceneFrame, scene, size)
          ->UseManualTime()
          ->Iterations(kIterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void printSceneTable(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  std::map<std::string, const benchmark::BenchmarkReporter::Run*> byName;
  for (const auto& run : runs) {
    bool mean = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
                run.aggregate_name == "mean";
    bool single =
        run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration && run.repetitions <= 1;
    if ((mean || single) && !run.error_occurred) byName[run.run_name.function_name] = &run;
  }
  auto counter = [](const benchmark::BenchmarkReporter::Run* run, const char* name) {
    auto it = run->counters.find(name);
    return it == run->counters.end() ? 0.0 : static_cast<double>(it->second);
  };
  bool header = false;
  for (const BusyScene& scene : kScenes) {
    auto base = byName.find(benchName(scene, kSizes[0]));
    for (OutputSize size : kSizes) {
      auto it = byName.find(benchName(scene, size));
      if (it == byName.end()) continue;
      if (!std::exchange(header, true))
        std::printf("\n%-8s %-10s %9s %9s %7s %8s %7s %7s %8s %9s %10s\n", "scene", "output",
                    "engine_ms", "sdl_ms", "ratio", "budget%", "calls", "quads", "vs640",
                    "worst_ms", "own/once");
      const auto* run = it->second;
      double engine = counter(run, "engine_ms");
      double vs640 = base == byName.end() || counter(base->second, "engine_ms") == 0
                         ? 0
                         : engine / counter(base->second, "engine_ms");
      double each = counter(run, "each_vs_once");
      std::printf("%-8s %4dx%-5d %9.3f %9.3f %6.2fx %7.1f%% %7.0f %7.0f %7.2fx %9.2f", scene.name,
                  size.width, size.height, engine, counter(run, "sdl_ms"), counter(run, "ratio"),
                  counter(run, "budget_pct"), counter(run, "calls"), counter(run, "quads"), vs640,
                  counter(run, "worst_ms"));
      std::printf(each > 0 ? " %9.2fx\n" : "\n", each);
    }
  }
}

}  // namespace bench
