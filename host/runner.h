#pragma once
// Plays a parsed scenario against the running engine, frame by frame in fixed 1/30 s steps, and
// checks its expectations. A failed expectation prints "FILE:LINE: expected ..., got ..." and
// ends the run.
#include <functional>
#include <map>
#include <string>

#include "engine/geometry.h"
#include "host/event_log.h"
#include "host/scenario.h"

namespace engine {
class Node;
class Renderer;
}  // namespace engine

namespace host {

struct RunnerSetup {
  engine::Renderer* renderer = nullptr;  // for shots
  std::string shotsDir;                  // relative shot files go here ("" = as given)
  EventLog* events = nullptr;
  // One frame of the host: by default Director::mainLoop(1/30).
  std::function<void()> frame;
  // True once the player has closed the window: the run stops there.
  std::function<bool()> closed;
};

enum RunResult { kPassed = 0, kFailed = 1, kScenarioError = 2 };

class Runner {
 public:
  Runner(const scenario::Scenario& script, RunnerSetup setup);
  RunResult run();
  const std::string& message() const { return message_; }

 private:
  struct Finger {
    bool down = false;
    engine::Vec2 at;
  };
  bool step(const scenario::Command& c);
  void frame();
  bool isClosed() const;
  void waitSeconds(double s);
  bool point(const scenario::Command& c, const scenario::Target& t, engine::Vec2& out);
  engine::Node* node(const scenario::Command& c, const scenario::Target& t);
  bool needDown(const scenario::Command& c, int finger);
  void touch(int phase, int finger, engine::Vec2 at);
  bool event(const scenario::Command& c);
  bool expectState(const scenario::Command& c);
  bool fail(const scenario::Command& c, const std::string& expected, const std::string& got);
  bool error(const scenario::Command& c, const std::string& what);

  const scenario::Scenario& script_;
  RunnerSetup setup_;
  std::map<int, Finger> fingers_;
  size_t cursor_ = 0;  // events before it are used up by earlier expectations
  double clock_ = 0, target_ = 0;
  RunResult result_ = kPassed;
  std::string message_;
};

}  // namespace host
