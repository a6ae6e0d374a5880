#pragma once
// Plays a parsed scenario against the running engine, frame by frame in fixed 1/30 s steps, and
// checks its expectations. A failed expectation prints "FILE:LINE: expected ..., got ..." and
// ends the run.
//
// `monkey N [PATH]` plays N gestures of the random player (host/monkey.h) at the screen running
// when it starts. Whenever the game has left that screen (or the node at PATH no longer shows:
// visible with its centre in the design area), the monkey
// brings it back before its next gesture, trying in turn:
//   - a tap on the node of a `route PATH` line played before, where that node shows;
//   - when the screen that the last plain `route` line found is running, the lines from that
//     `route` to the `monkey` line again;
//   - a `restart` and every line before the `monkey` line, which is also what it does when the
//     screen has shown nothing to touch for 20 gestures (squeezed for an impossible banner).
// (Replayed lines leave out expectations and shots.) It then prints "soak:" lines: gestures,
// frames and frame times per screen, how often the game was brought back, and the deepest step
// of each level.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/touch.h"
#include "host/event_log.h"
#include "host/line_file.h"
#include "host/scenario.h"

namespace engine {
class Node;
class Renderer;
}  // namespace engine

namespace host {

class Monkey;
class SoakReport;

struct RunnerSetup {
  engine::Renderer* renderer = nullptr;  // for shots
  std::string shotsDir;                  // relative shot files go here ("" = as given)
  EventLog* events = nullptr;
  // One frame of the host: by default Director::mainLoop(1/30).
  std::function<void()> frame;
  // True once the player has closed the window: the run stops there.
  std::function<bool()> closed;
  // Closes the game and launches it again (`restart`); false when it does not start.
  std::function<bool()> restart;
  // Receives every command played, its targets resolved to points, one line each and flushed as
  // it goes: a scenario that replays the run even when the process dies in the middle of it.
  // A write to it or to the event log that fails ends the run as a scenario error: a record with
  // a hole in it would pass for the whole run.
  LineFile* replay = nullptr;
  uint64_t seed = 1;  // the monkey's
};

enum RunResult { kPassed = 0, kFailed = 1, kScenarioError = 2 };

class Runner {
 public:
  Runner(const scenario::Scenario& script, RunnerSetup setup);
  ~Runner();
  RunResult run();
  const std::string& message() const { return message_; }

 private:
  struct Finger {
    bool down = false;
    engine::Vec2 at;
  };
  // One command, after which the next wait counts from the frames it ran.
  bool play(const scenario::Command& c);
  bool step(const scenario::Command& c);
  void record(const scenario::Command& resolved);
  void frame();
  void draw();
  bool restart(const scenario::Command& c);
  bool isClosed() const;
  void waitSeconds(double s);
  bool point(const scenario::Command& c, const scenario::Target& t, engine::Vec2& out);
  engine::Node* node(const scenario::Command& c, const scenario::Target& t) const;
  bool needDown(const scenario::Command& c, int finger);
  void touch(engine::TouchPhase phase, int finger, engine::Vec2 at);
  bool event(const scenario::Command& c);
  bool expectState(const scenario::Command& c);
  // The monkey (see above).
  bool monkey(const scenario::Command& c);
  bool gesture(const scenario::Command& c, const std::string& screen, bool thenDraw);
  bool onTarget(const scenario::Command& c, const std::string& screen) const;
  bool bringBack(const scenario::Command& c, const std::string& screen, SoakReport& report,
                 bool lost);
  bool replay(size_t from, size_t to);
  bool tapWayBack(const scenario::Command& c, const std::string& screen);
  void settle(const std::string& from);
  bool outputsWhole();
  bool fail(const scenario::Command& c, const std::string& expected, const std::string& got);
  bool error(const scenario::Command& c, const std::string& what);

  const scenario::Scenario& script_;
  RunnerSetup setup_;
  std::map<int, Finger> fingers_;
  size_t cursor_ = 0;  // events before it are used up by earlier expectations
  double clock_ = 0, target_ = 0;
  RunResult result_ = kPassed;
  std::string message_;
  size_t index_ = 0;     // of the script's command being played
  bool quiet_ = false;   // errors are only kept, not printed
  bool broken_ = false;  // a write to the event log or the replay failed: nothing more is played
  bool routed_ = false;
  size_t route_ = 0;  // the last plain `route` line played, and the screen it found running
  std::string routeScreen_;
  std::vector<scenario::Target> waysBack_;  // of the `route PATH` lines played
  std::unique_ptr<Monkey> monkey_;
  SoakReport* report_ = nullptr;  // while a monkey plays
};

}  // namespace host
