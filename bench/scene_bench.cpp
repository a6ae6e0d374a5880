// Each screen of the game at its busiest, reached by playing the game's own scenarios in this
// process: the main menu and the hub with a finger dragging its trail, and each level a moment
// after a thumbnail was picked while the previous pick's arrival burst still plays, so that its
// fly-in and trail are in the air over the burst. The last frames of that play are measured:
// the director's whole frame (input, actions, particles, drawing), and, right after each, SDL
// alone making the very calls the renderer made in it, recorded as it drew.
#include "bench/scene_bench.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "bench/game_run.h"
#include "engine/director.h"
#include "engine/drawrecording.h"
#include "engine/renderer.h"

namespace bench {
namespace {

constexpr int kWindow = 15;  // frames measured: the last half second of the play
constexpr int kWarm = 5;     // frames drawn, unmeasured, before them
constexpr int kIterations = 6;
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
  double engine = 0, raw = 0;  // seconds
  long calls = 0, quads = 0;
};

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
    if (fromEnd > kWindow + kWarm) return GameRun::runFrame();
    engine::Director::instance().setDrawEveryFrame(true);
    if (fromEnd > kWindow) return GameRun::runFrame();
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
  if (frames < kWindow + kWarm) return state.SkipWithError(("too short: " + error).c_str());
  Totals all;
  for (auto _ : state) {
    Totals one;
    if (!measureOnce(script, frames, size, one, error)) return state.SkipWithError(error.c_str());
    state.SetIterationTime(one.engine / kWindow);
    all.engine += one.engine, all.raw += one.raw, all.calls += one.calls, all.quads += one.quads;
  }
  double n = static_cast<double>(state.iterations()) * kWindow;
  state.counters["engine_ms"] = all.engine / n * 1e3;
  state.counters["sdl_ms"] = all.raw / n * 1e3;
  state.counters["ratio"] = all.raw > 0 ? all.engine / all.raw : 0;
  state.counters["budget_pct"] = all.engine / n * 1e3 / kBudgetMs * 100;
  state.counters["calls"] = static_cast<double>(all.calls) / n;
  state.counters["quads"] = static_cast<double>(all.quads) / n;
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
        std::printf("\n%-8s %-10s %9s %9s %7s %8s %7s %7s %8s\n", "scene", "output", "engine_ms",
                    "sdl_ms", "ratio", "budget%", "calls", "quads", "vs640");
      const auto* run = it->second;
      double engine = counter(run, "engine_ms");
      double vs640 = base == byName.end() || counter(base->second, "engine_ms") == 0
                         ? 0
                         : engine / counter(base->second, "engine_ms");
      std::printf("%-8s %4dx%-5d %9.3f %9.3f %6.2fx %7.1f%% %7.0f %7.0f %7.2fx\n", scene.name,
                  size.width, size.height, engine, counter(run, "sdl_ms"), counter(run, "ratio"),
                  counter(run, "budget_pct"), counter(run, "calls"), counter(run, "quads"), vs640);
    }
  }
}

}  // namespace bench
