#pragma once
// The soak driver: plays `monkey N [PATH]`, N gestures of the random player (host/monkey.h) at
// the screen running when it starts, and keeps the ways back that `route` lines mark. Whenever
// the game has left that screen (or the node at PATH no longer shows: visible with its centre in
// the design area), it brings it back before the next gesture, trying in turn:
//   - a tap on the node of a `route PATH` line played before, where that node shows;
//   - when the screen that the last plain `route` line found is running, the lines from that
//     `route` to the `monkey` line again;
//   - a `restart` and every line before the `monkey` line, which is also what it does when the
//     screen has shown nothing to touch for 20 gestures (squeezed for an impossible banner).
// (Replayed lines leave out expectations and shots.) It then prints "soak:" lines: gestures,
// frames and frame times per screen, how often the game was brought back, and the deepest step
// of each level. Every gesture is played as the lines that record it read back, through the
// executor, so the same seed plays and records the same run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scenario.h"

namespace host {

class Monkey;
class Runner;
class SoakReport;

class SoakDriver {
 public:
  SoakDriver(Runner& runner, const scenario::Scenario& script, uint64_t seed);
  ~SoakDriver();
  // A `route` line, the script's line `index`.
  void route(const scenario::Command& c, size_t index);
  // A `monkey` line, the script's line `index`; false when the run ends there.
  bool monkey(const scenario::Command& c, size_t index);

 private:
  bool gesture(const scenario::Command& c, const std::string& screen, bool thenDraw);
  bool releaseAll(int line);
  bool onTarget(const scenario::Command& c, const std::string& screen) const;
  bool bringBack(const scenario::Command& c, const std::string& screen, SoakReport& report,
                 bool lost);
  bool tapWayBack(const scenario::Command& c, const std::string& screen);
  bool routeBack(const scenario::Command& c, const std::string& screen);
  bool restartBack(const scenario::Command& c, const std::string& screen);
  void settle(const std::string& from);

  Runner& runner_;
  const scenario::Scenario& script_;
  uint64_t seed_;
  std::unique_ptr<Monkey> monkey_;  // made at the first monkey line, kept for the next ones
  size_t index_ = 0;                // of the monkey line being played
  bool routed_ = false;
  size_t route_ = 0;  // the last plain `route` line played, and the screen it found running
  std::string routeScreen_;
  std::vector<scenario::Target> waysBack_;  // of the `route PATH` lines played
};

}  // namespace host
