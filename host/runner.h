#pragma once
// The executor: plays a parsed scenario against the running engine, frame by frame in fixed
// 1/30 s steps: touches, waits, keys, platform messages, settings, shots, restarts. It finds
// targets, records what it played, and ends the run at the first line that fails. The
// expectations are the checks' (host/checks.h): a failed one prints
// "FILE:LINE: expected ..., got ..." and ends the run. `monkey` and `route` lines are the soak
// driver's (host/soak_driver.h), which plays its gestures through this executor.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/touch.h"
#include "host/checks.h"
#include "host/event_log.h"
#include "host/line_file.h"
#include "host/scenario.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace host {

class SoakDriver;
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

  // What the soak driver plays its gestures and ways back with.
  // One command, after which the next wait counts from the frames it ran.
  bool play(const scenario::Command& c);
  // Plays the script's lines in [from, to) that do something; false at the first that cannot
  // be played, which is not reported: the caller tries another way.
  bool replay(size_t from, size_t to);
  // Ends the run as a scenario error at `c`, saying `what`; always false.
  bool error(const scenario::Command& c, const std::string& what);
  bool isClosed() const;
  // The fingers that are down, lowest first.
  std::vector<int> fingersDown() const;
  // While set, every frame and drawing is timed into `report`.
  void reportFramesTo(SoakReport* report) { report_ = report; }
  void forgetEvents() { checks_.forgetEvents(); }

 private:
  struct Finger {
    bool down = false;
    engine::Vec2 at;
  };
  bool step(const scenario::Command& c);
  bool resolve(const scenario::Command& c, scenario::Command& resolved);
  bool perform(const scenario::Command& c);
  void record(const scenario::Command& resolved);
  void frame();
  void draw();
  bool restart(const scenario::Command& c);
  void waitSeconds(double s);
  bool point(const scenario::Command& c, const scenario::Target& t, engine::Vec2& out);
  bool needDown(const scenario::Command& c, int finger);
  void touch(engine::TouchPhase phase, int finger, engine::Vec2 at);
  void touches(const scenario::Command& c);
  void slide(int finger, engine::Vec2 to, int steps);
  void backKey();
  void goAway(bool toBackground);
  void set(const scenario::Command& c);
  bool shot(const scenario::Command& c);
  bool verdict(const scenario::Command& c, const Verdict& v);
  bool outputsWhole();
  bool fail(const scenario::Command& c, const std::string& expected, const std::string& got);

  const scenario::Scenario& script_;
  RunnerSetup setup_;
  std::map<int, Finger> fingers_;
  double clock_ = 0, target_ = 0;
  RunResult result_ = kPassed;
  std::string message_;
  size_t index_ = 0;     // of the script's command being played
  bool quiet_ = false;   // errors are only kept, not printed
  bool broken_ = false;  // a write to the event log or the replay failed: nothing more is played
  Checks checks_;
  std::unique_ptr<SoakDriver> soak_;
  SoakReport* report_ = nullptr;  // while a monkey plays
};

}  // namespace host
