#pragma once
// The checks of a scenario, the `expect ...` and `refute ...` lines: what each compares and the
// two halves of its failure, "expected X, got Y". An expected event is looked for after the one
// the previous expectation matched (a cursor into the event log that only moves on); a refuted
// one must not be there since that cursor. States (the scene, a setting, a node's visibility
// and opacity) are read when the line is played.
#include <cstddef>
#include <string>

#include "host/event_log.h"
#include "host/scenario.h"

namespace engine {
class Node;
}  // namespace engine

namespace host {

// The node a path names in the running scene: its first name found in the scene (or the scene
// itself), the rest as children by name. Null when there is none.
engine::Node* findNode(const scenario::Target& t);
// A node path as messages show it: a word of the scenario, so its unseen bytes written out.
std::string shownPath(const scenario::Target& t);
// The running scene's screen name, as `expect scene` compares it, or "no scene".
std::string runningScreen();

// What a check found: that it held, that it failed ("expected EXPECTED, got GOT"), or that the
// line cannot be checked at all (a node that is not there), which is an error of the scenario.
struct Verdict {
  enum Kind { kHeld, kFailed, kError };
  Kind kind = kHeld;
  std::string expected, got;  // kFailed
  std::string error;          // kError
};

class Checks {
 public:
  explicit Checks(EventLog* events) : events_(events) {}
  // Whether a line of this verb is a check.
  static bool handles(scenario::Verb verb);
  Verdict check(const scenario::Command& c);
  // Drops the events kept so far, which nothing will look at again (a long soak would keep
  // them all); the next expectation looks from the next event recorded.
  void forgetEvents();

 private:
  Verdict event(const scenario::Command& c);
  Verdict scene(const scenario::Command& c) const;
  Verdict setting(const scenario::Command& c) const;
  Verdict node(const scenario::Command& c) const;

  EventLog* events_;
  size_t cursor_ = 0;  // events before it are used up by earlier expectations
};

}  // namespace host
