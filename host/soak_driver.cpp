#include "host/soak_driver.h"

#include <cstdio>

#include "engine/director.h"
#include "game/scenes/levels/Levels.h"
#include "host/checks.h"
#include "host/monkey.h"
#include "host/runner.h"
#include "host/soak_report.h"

namespace host {

using engine::Director;
using engine::Vec2;
using scenario::Command;
using scenario::Verb;

namespace {
// The monkey draws after every third gesture: with the software renderer under the sanitizers a
// drawing of a level costs about twice the frames of a gesture, and the soaks have a budget.
constexpr int kGesturesPerDrawing = 3;
// A screen that has shown nothing to touch for this many gestures is brought back afresh.
constexpr int kBlindGestures = 20;

// Visible, and where a finger can touch it: panels that slide away stay visible off-screen.
bool shows(const engine::Node* n) {
  if (!n || !n->isVisibleInTree()) return false;
  Vec2 at = n->worldBoundingBox().center();
  return at.x >= 0 && at.x <= scenario::kDesignWidth && at.y >= 0 &&
         at.y <= scenario::kDesignHeight;
}

Command made(Verb verb, int line) {
  Command c;
  c.verb = verb;
  c.line = line;
  return c;
}
}  // namespace

SoakDriver::SoakDriver(Runner& runner, const scenario::Scenario& script, uint64_t seed)
    : runner_(runner), script_(script), seed_(seed) {}

SoakDriver::~SoakDriver() = default;

void SoakDriver::route(const Command& c, size_t index) {
  if (!c.a.path.empty()) {
    waysBack_.push_back(c.a);
    return;
  }
  routed_ = true;
  route_ = index;
  routeScreen_ = runningScreen();
}

bool SoakDriver::monkey(const Command& c, size_t index) {
  if (!monkey_) monkey_ = std::make_unique<Monkey>(seed_);
  index_ = index;
  std::string screen = runningScreen();
  std::string place = c.a.path.empty() ? screen : screen + " " + c.a.text();
  if (!onTarget(c, screen)) return runner_.error(c, "monkey: " + place + " is not on screen");
  SoakReport report;
  runner_.reportFramesTo(&report);
  bool ok = true;
  int blind = 0;  // gestures in a row that found nothing on the screen to touch
  for (int spent = 0; ok && spent < c.count && !runner_.isClosed(); ++spent) {
    bool lost = blind >= kBlindGestures;
    if ((lost || !onTarget(c, screen)) && !bringBack(c, screen, report, lost)) {
      ok = false;
      break;
    }
    if (lost) blind = 0;
    report.gesture(screen);
    ok = gesture(c, screen, spent % kGesturesPerDrawing == kGesturesPerDrawing - 1);
    monkey_->outcome(!onTarget(c, screen));
    blind = monkey_->sawNothingToTouch() ? blind + 1 : 0;
    report.step(levelStep(Director::instance().runningScene()));
    runner_.forgetEvents();
  }
  runner_.reportFramesTo(nullptr);
  report.print(stdout, place);
  std::fflush(stdout);
  return ok;
}

// One gesture of the monkey, played as the lines that record it read back, then a drawing if
// asked. A gesture that takes the game away from `screen` stops there, lifting its fingers.
bool SoakDriver::gesture(const Command& c, const std::string& screen, bool thenDraw) {
  std::string text;
  for (const Command& g : monkey_->gesture(*Director::instance().runningScene()))
    text += scenario::format(g) + "\n";
  scenario::Scenario lines;
  std::string why;
  if (!scenario::parse(script_.file, text + (thenDraw ? "draw\n" : ""), lines, why))
    return runner_.error(c, "monkey: made a line it cannot read back: " + why);
  for (Command& g : lines.commands) {
    g.line = c.line;
    bool away = g.verb != Verb::Draw && !onTarget(c, screen);
    if (away ? !releaseAll(c.line) : !runner_.play(g)) return false;
  }
  return true;
}

bool SoakDriver::releaseAll(int line) {
  for (int finger : runner_.fingersDown()) {
    Command release = made(Verb::Release, line);
    release.finger = finger;
    if (!runner_.play(release)) return false;
  }
  return true;
}

bool SoakDriver::onTarget(const Command& c, const std::string& screen) const {
  Director& d = Director::instance();
  if (d.hasEnded() || !d.runningScene() || runningScreen() != screen) return false;
  if (c.a.path.empty()) return true;
  return shows(findNode(c.a));
}

// Waits, in tenths of a second and for at most two seconds, until the screen has changed from
// `from` (if it is about to) and no fade runs, since a fade takes no input.
void SoakDriver::settle(const std::string& from) {
  Command wait = made(Verb::Wait, 0);
  wait.seconds = 0.1;
  for (int i = 0; i < 20; ++i) {
    bool moved = runningScreen() != from || i >= 5;
    if (moved && !Director::instance().isFading()) return;
    runner_.play(wait);
  }
}

bool SoakDriver::tapWayBack(const Command& c, const std::string& screen) {
  for (auto way = waysBack_.rbegin(); way != waysBack_.rend(); ++way) {
    if (!shows(findNode(*way))) continue;
    Command tap = made(Verb::Tap, c.line);
    tap.a = *way;
    std::string from = runningScreen();
    if (!runner_.play(tap)) return false;
    settle(from);
    return onTarget(c, screen);
  }
  return false;
}

// The lines from the last plain `route` to the monkey line, where the screen it found runs.
bool SoakDriver::routeBack(const Command& c, const std::string& screen) {
  if (!routed_ || route_ >= index_ || Director::instance().hasEnded() ||
      runningScreen() != routeScreen_)
    return false;
  std::string from = runningScreen();
  return runner_.replay(route_ + 1, index_) && (settle(from), onTarget(c, screen));
}

bool SoakDriver::restartBack(const Command& c, const std::string& screen) {
  if (!runner_.play(made(Verb::Restart, c.line))) return false;
  if (runner_.replay(0, index_) && (settle("Policy"), onTarget(c, screen))) return true;
  return runner_.error(c, "monkey: a restart and the lines before this one did not bring " +
                              screen + " back (" + runningScreen() + " is running)");
}

// `lost`: the screen is running but shows nothing to touch; only a restart brings it back.
bool SoakDriver::bringBack(const Command& c, const std::string& screen, SoakReport& report,
                           bool lost) {
  if (!lost) settle(screen);
  if (!lost && onTarget(c, screen)) return true;
  if (!lost && !Director::instance().hasEnded() && tapWayBack(c, screen)) {
    report.broughtBack(SoakReport::kTap);
    return true;
  }
  if (!lost && routeBack(c, screen)) {
    report.broughtBack(SoakReport::kRoute);
    return true;
  }
  if (!restartBack(c, screen)) return false;
  report.broughtBack(SoakReport::kRestart);
  return true;
}

}  // namespace host
