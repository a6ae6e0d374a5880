// Plays a level again and again in one process, as a child who keeps pressing replay does, and
// prints after each play what the process holds: resident memory, the heap in use, engine
// objects alive, pictures in the texture cache and uploaded, and greyboxes painted (and their
// memory). Nothing of a left level may stay, so from the first replay to the last none of these
// may grow.
//
//   replay_memory [--plays N] [--no-draw] LEVEL...    (levels 1 to 7; default: all)
//   replay_memory --tour [--no-draw]                   every level in turn, from the hub and back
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
  size_t cached, uploads, greyboxes, greyboxKiB;
};

// A template, so that this file builds against revisions from before the greybox count.
template <class R>
size_t greyboxKiB(const R& renderer) {
  if constexpr (requires { renderer.greyboxBytes(); }) return renderer.greyboxBytes() / 1024;
  return 0;
}

// The heap is counted without the run's log of observations, which the scenario's runner keeps
// for its expectations and the game itself never sees.
Held held(bench::GameRun& run) {
  return {bench::residentKiB(),           bench::heapInUseKiB() - run.eventLogKiB(),
          engine::Ref::liveCount(),       engine::TextureCache::instance().size(),
          engine::Texture::uploadCount(), run.renderer().greyboxCount(),
          greyboxKiB(run.renderer())};
}

void header(const char* what) {
  std::printf("  %-8s %9s %9s %8s %7s %8s %10s %9s\n", what, "rss_KiB", "heap_KiB", "refs",
              "cached", "uploads", "greyboxes", "grey_KiB");
}

void print(const std::string& what, const Held& h) {
  std::printf("  %-8s %9ld %9ld %8ld %7zu %8zu %10zu %9zu\n", what.c_str(), h.rssKiB, h.heapKiB,
              h.refs, h.cached, h.uploads, h.greyboxes, h.greyboxKiB);
}

long grew(size_t to, size_t from) {
  return static_cast<long>(to) - static_cast<long>(from);
}

void printGrowth(const char* span, const Held& first, const Held& last) {
  std::printf(
      "  growth %s: %+ld KiB resident, %+ld KiB heap, %+ld objects, %+ld cached, %+ld "
      "uploads, %+ld greyboxes (%+ld KiB); peak %ld KiB resident\n",
      span, last.rssKiB - first.rssKiB, last.heapKiB - first.heapKiB, last.refs - first.refs,
      grew(last.cached, first.cached), grew(last.uploads, first.uploads),
      grew(last.greyboxes, first.greyboxes), grew(last.greyboxKiB, first.greyboxKiB),
      bench::peakResidentKiB());
}

// A setting written only to mark a point of the script.
bool appendMark(const std::string& file, int n, scenario::Scenario& out, std::string& error) {
  scenario::Scenario mark;
  if (!scenario::parse(file, "set " + std::string(kPlayKey) + " int " + std::to_string(n) + "\n",
                       mark, error))
    return false;
  out.commands.push_back(mark.commands.front());
  return true;
}

// Plays the script, printing what is held at each mark; the first and last marks bound the
// growth.
bool playMarked(const scenario::Scenario& script, bool draw, const char* label, const char* span) {
  bench::GameRun run(640, 960);
  engine::Director::instance().setDrawEveryFrame(draw);
  header("after");
  Held first{}, last{};
  int marks = 0;
  run.watch([&](const engine::Observation& o) {
    if (o.kind != "setting" || o.name != kPlayKey) return;
    last = held(run);
    if (++marks == 1) first = last;
    print(std::string(label) + " " + o.detail, last);
  });
  std::string error;
  if (!run.play(
          script, [] { bench::GameRun::runFrame(); }, &error)) {
    std::fprintf(stderr, "after %s %d: %s\n", label, marks, error.c_str());
    return false;
  }
  printGrowth(span, first, last);
  return true;
}

// The way in, then the plays, each with its mark just before the line that starts the next
// play: then the level is all there is, its popup up (or, for the level left for the hub, the
// hub).
bool playLevel(int level, int plays, bool draw) {
  const LevelPlay& l = kLevels[level - 1];
  std::string file = std::string(kScenarios) + l.file, error;
  scenario::Scenario all, once;
  if (!bench::loadPart({file, "", l.entry, 1, ""}, all, error) ||
      !bench::loadPart({file, l.entry, l.replay, 1, l.again}, once, error) ||
      once.commands.empty()) {
    std::fprintf(stderr, "%s\n", error.empty() ? "nothing to play" : error.c_str());
    return false;
  }
  for (int i = 1; i <= plays; ++i) {
    all.commands.insert(all.commands.end(), once.commands.begin(), once.commands.end() - 1);
    if (!appendMark(file, i, all, error)) return false;
    all.commands.push_back(once.commands.back());
  }
  std::printf("level %d (%s), %d plays%s\n", level, l.file, plays, draw ? "" : ", not drawn");
  std::string span = "from play 1 to " + std::to_string(plays);
  return playMarked(all, draw, "play", span.c_str());
}

// From the hub into each level, a while there, and home again; marked back in the hub.
bool tour(bool draw) {
  std::string file = std::string(kScenarios) + "main_menu.scn", error;
  scenario::Scenario all;
  if (!bench::loadPart({file, "", "", 1, "wait 1\n"}, all, error) ||
      !appendMark(file, 0, all, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (int level = 1; level <= 7; ++level) {
    scenario::Scenario visit;
    std::string text = "tap rect" + std::to_string(level) +
                       "\nwait 15\ntap home\nwait 1.5\nexpect scene GamePlaySceneSelection\n";
    if (!scenario::parse(file, text, visit, error) || !appendMark(file, level, visit, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    all.commands.insert(all.commands.end(), visit.commands.begin(), visit.commands.end());
  }
  std::printf("every level in turn from the hub%s (level 0: the hub before the first)\n",
              draw ? "" : ", not drawn");
  return playMarked(all, draw, "level", "from the hub before level 1 to the hub after level 7");
}

}  // namespace

int main(int argc, char** argv) {
  int plays = 10;
  bool draw = true, touring = false;
  std::vector<int> levels;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--plays" && i + 1 < argc) {
      plays = std::atoi(argv[++i]);
    } else if (arg == "--no-draw") {
      draw = false;
    } else if (arg == "--tour") {
      touring = true;
    } else if (int n = std::atoi(arg.c_str()); n >= 1 && n <= 7) {
      levels.push_back(n);
    } else {
      std::fprintf(stderr,
                   "usage: replay_memory [--plays N] [--no-draw] LEVEL...\n"
                   "       replay_memory --tour [--no-draw]\n");
      return 2;
    }
  }
  engine::setLogSink([](const std::string&) {});
  if (touring) return tour(draw) ? 0 : 1;
  if (levels.empty()) levels = {1, 2, 3, 4, 5, 6, 7};
  int failed = 0;
  for (int level : levels)
    failed += !playLevel(level, std::max(plays, 1), draw);
  return failed ? 1 : 0;
}
