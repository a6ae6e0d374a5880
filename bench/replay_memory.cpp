// Plays a level again and again in one process, as a child who keeps pressing replay does, and
// prints after each play what the process holds: resident memory, engine objects alive, pictures
// in the texture cache and uploaded, and greyboxes painted. Nothing of a left level may stay, so
// from the first replay to the last none of these may grow.
//
//   replay_memory [--plays N] [--no-draw] LEVEL...    (levels 1 to 7; default: all)
//
// Every frame is drawn, as a window draws them, unless --no-draw.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/ref.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace {

const char* const kScenarios = ATELIER_SOURCE "/tests/scenarios/";
const char* const kPlayKey = "benchPlaysDone";

// How the level's scenario reaches it from the hub, and the stretch of it that plays the level
// once and starts it again: up to the level-end popup's replay, or, for the level whose
// scenario leaves for the hub instead, back in through the hub.
struct LevelPlay {
  const char* file;
  const char* entry;   // the hub's tap that opens the level
  const char* replay;  // the last line of one play ("": the end of the file)
  const char* again;   // what follows it to start the next play
};
const LevelPlay kLevels[] = {
    {"level1_room_cleaning.scn", "tap rect1", "tap bg/replay", ""},
    {"level2_measurement.scn", "tap rect2", "tap replay", ""},
    {"level3_dresscleaning.scn", "tap rect3", "tap replay", ""},
    {"level4_boy.scn", "tap rect4", "tap bg/replay", ""},
    {"level5_truck.scn", "tap rect5", "tap replay", ""},
    {"level6_treatment.scn", "tap rect6", "tap replay", ""},
    {"level7_cat.scn", "tap rect7", "", "tap rect7\n"},
};

struct Held {
  long rssKiB, heapKiB, refs;
  size_t cached, uploads, greyboxes;
};

// The heap is counted without the run's log of observations, which the scenario's runner keeps
// for its expectations and the game itself never sees.
Held held(bench::GameRun& run) {
  return {bench::residentKiB(),           bench::heapInUseKiB() - run.eventLogKiB(),
          engine::Ref::liveCount(),       engine::TextureCache::instance().size(),
          engine::Texture::uploadCount(), run.renderer().greyboxCount()};
}

void print(const char* what, const Held& h) {
  std::printf("  %-8s %9ld %9ld %8ld %7zu %8zu %10zu\n", what, h.rssKiB, h.heapKiB, h.refs,
              h.cached, h.uploads, h.greyboxes);
}

// The way in, then the plays, each with a setting written only to say it ended just before
// its last line starts the next play: then the level is all there is, its popup up (or, for
// the level left for the hub, the hub).
bool script(const LevelPlay& l, int plays, scenario::Scenario& out, std::string& error) {
  std::string file = std::string(kScenarios) + l.file;
  scenario::Scenario once;
  if (!bench::loadPart({file, "", l.entry, 1, ""}, out, error) ||
      !bench::loadPart({file, l.entry, l.replay, 1, l.again}, once, error))
    return false;
  if (once.commands.empty()) {
    error = file + ": nothing to play after '" + l.entry + "'";
    return false;
  }
  for (int i = 1; i <= plays; ++i) {
    scenario::Scenario mark;
    std::string line = std::string(kPlayKey) + " int " + std::to_string(i);
    if (!scenario::parse(file, "set " + line + "\n", mark, error)) return false;
    out.commands.insert(out.commands.end(), once.commands.begin(), once.commands.end() - 1);
    out.commands.push_back(mark.commands.front());
    out.commands.push_back(once.commands.back());
  }
  return true;
}

bool playLevel(int level, int plays, bool draw) {
  const LevelPlay& l = kLevels[level - 1];
  scenario::Scenario all;
  std::string error;
  if (!script(l, plays, all, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  bench::GameRun run(640, 960);
  engine::Director::instance().setDrawEveryFrame(draw);
  std::printf("level %d (%s), %d plays%s\n  %-8s %9s %9s %8s %7s %8s %10s\n", level, l.file, plays,
              draw ? "" : ", not drawn", "after", "rss_KiB", "heap_KiB", "refs", "cached",
              "uploads", "greyboxes");
  Held first{}, last{};
  int done = 0;
  run.watch([&](const engine::Observation& o) {
    if (o.kind != "setting" || o.name != kPlayKey) return;
    last = held(run);
    if (++done == 1) first = last;
    print(("play " + std::to_string(done)).c_str(), last);
  });
  if (!run.play(
          all, [] { bench::GameRun::runFrame(); }, &error)) {
    std::fprintf(stderr, "level %d, play %d: %s\n", level, done + 1, error.c_str());
    return false;
  }
  std::printf(
      "  growth from play 1 to %d: %+ld KiB resident, %+ld KiB heap, %+ld objects, %+ld cached, "
      "%+ld uploads, %+ld greyboxes; peak %ld KiB\n",
      plays, last.rssKiB - first.rssKiB, last.heapKiB - first.heapKiB, last.refs - first.refs,
      static_cast<long>(last.cached) - static_cast<long>(first.cached),
      static_cast<long>(last.uploads) - static_cast<long>(first.uploads),
      static_cast<long>(last.greyboxes) - static_cast<long>(first.greyboxes),
      bench::peakResidentKiB());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int plays = 10;
  bool draw = true;
  std::vector<int> levels;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--plays" && i + 1 < argc) {
      plays = std::atoi(argv[++i]);
    } else if (arg == "--no-draw") {
      draw = false;
    } else if (int n = std::atoi(arg.c_str()); n >= 1 && n <= 7) {
      levels.push_back(n);
    } else {
      std::fprintf(stderr, "usage: replay_memory [--plays N] [--no-draw] LEVEL...\n");
      return 2;
    }
  }
  if (levels.empty()) levels = {1, 2, 3, 4, 5, 6, 7};
  engine::setLogSink([](const std::string&) {});
  int failed = 0;
  for (int level : levels)
    failed += !playLevel(level, std::max(plays, 1), draw);
  return failed ? 1 : 0;
}
