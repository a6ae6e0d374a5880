#include "host/runner.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/platform.h"
#include "engine/renderer.h"
#include "engine/settings.h"
#include "host/soak_driver.h"
#include "host/soak_report.h"

namespace host {

using engine::Director;
using engine::TouchPhase;
using engine::Vec2;
using scenario::Command;
using scenario::Verb;

namespace {
constexpr double kStep = 1.0 / 30;

std::string describePoint(Vec2 p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f", p.x, p.y);
  return text;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The CPU time this thread has used, in ms: what a frame cost the game itself, however busy the
// machine is with other work.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Lines that only check or mark, which the monkey's way back leaves out.
bool checksOnly(Verb v) {
  return Checks::handles(v) || v == Verb::Shot || v == Verb::Route || v == Verb::Monkey;
}
}  // namespace

Runner::Runner(const scenario::Scenario& script, RunnerSetup setup)
    : script_(script),
      setup_(std::move(setup)),
      checks_(setup_.events),
      soak_(std::make_unique<SoakDriver>(*this, script, setup_.seed)) {
  if (!setup_.frame) setup_.frame = [] { Director::instance().mainLoop(kStep); };
}

Runner::~Runner() = default;

RunResult Runner::run() {
  for (index_ = 0; index_ < script_.commands.size(); ++index_) {
    if (isClosed() || !play(script_.commands[index_])) break;
  }
  return result_;
}

bool Runner::play(const Command& c) {
  if (broken_) return false;
  bool ok = step(c);
  // Frames that other commands ran count as waited: the next wait starts from there.
  if (c.verb != Verb::Wait) target_ = std::max(target_, clock_);
  return outputsWhole() && ok;
}

bool Runner::replay(size_t from, size_t to) {
  quiet_ = true;
  bool ok = true;
  for (size_t i = from; ok && i < to; ++i) {
    if (!checksOnly(script_.commands[i].verb)) ok = play(script_.commands[i]);
  }
  quiet_ = false;
  if (!ok && !broken_) {
    result_ = kPassed;
    message_.clear();
  }
  return ok;
}

std::vector<int> Runner::fingersDown() const {
  std::vector<int> down;
  for (const auto& [finger, state] : fingers_) {
    if (state.down) down.push_back(finger);
  }
  return down;
}

bool Runner::outputsWhole() {
  if (broken_) return false;  // said where it happened, inside a monkey's gesture say
  std::string events = setup_.events ? setup_.events->file().error() : "";
  std::string replay = setup_.replay ? setup_.replay->error() : "";
  if (events.empty() && replay.empty()) return true;
  // Said even while quiet: the run ends here, whatever the caller would have tried next.
  message_ = "atelier: " + (events.empty() ? "--monkey-log: " + replay : "--events: " + events);
  std::fprintf(stderr, "%s\n", message_.c_str());
  result_ = kScenarioError;
  broken_ = true;
  return false;
}

bool Runner::isClosed() const {
  return setup_.closed && setup_.closed();
}

void Runner::frame() {
  // Frames of a game in the background or ended do nothing and are not counted.
  Director& d = Director::instance();
  if (report_ && d.isAnimating() && !d.hasEnded()) {
    std::string screen = runningScreen();
    auto start = std::chrono::steady_clock::now();
    double cpu = threadCpuMs();
    setup_.frame();
    report_->frame(screen, msSince(start), threadCpuMs() - cpu);
  } else {
    setup_.frame();
  }
  clock_ += kStep;
}

void Runner::draw() {
  auto start = std::chrono::steady_clock::now();
  double cpu = threadCpuMs();
  Director::instance().render();
  if (setup_.renderer) setup_.renderer->present();  // what the player sees, the banner included
  if (report_) report_->addToLastFrame(msSince(start), threadCpuMs() - cpu);
}

void Runner::record(const Command& resolved) {
  if (!setup_.replay || checksOnly(resolved.verb)) return;
  // A shot draws; the replay draws without writing a file.
  Command line = resolved;
  if (line.verb == Verb::Shot) line.verb = Verb::Draw;
  setup_.replay->line(scenario::format(line));
}

bool Runner::restart(const Command& c) {
  if (!setup_.restart) return error(c, "this host cannot restart the game");
  fingers_.clear();
  return setup_.restart() || error(c, "the game did not start again");
}

void Runner::waitSeconds(double s) {
  // Time is kept as a target so that waits of odd lengths add up without drift.
  target_ += s;
  while (clock_ + 1e-9 < target_ && !isClosed())
    frame();
}

bool Runner::fail(const Command& c, const std::string& expected, const std::string& got) {
  if (broken_) return false;  // what broke was said, and what follows is its consequence
  message_ =
      script_.file + ":" + std::to_string(c.line) + ": expected " + expected + ", got " + got;
  std::fprintf(stderr, "%s\n", message_.c_str());
  result_ = kFailed;
  return false;
}

bool Runner::error(const Command& c, const std::string& what) {
  if (broken_) return false;
  message_ = script_.file + ":" + std::to_string(c.line) + ": " + what;
  if (!quiet_) std::fprintf(stderr, "%s\n", message_.c_str());
  result_ = kScenarioError;
  return false;
}

bool Runner::verdict(const Command& c, const Verdict& v) {
  switch (v.kind) {
    case Verdict::kHeld:
      return true;
    case Verdict::kFailed:
      return fail(c, v.expected, v.got);
    case Verdict::kError:
      return error(c, v.error);
  }
  return false;
}

bool Runner::point(const Command& c, const scenario::Target& t, Vec2& out) {
  if (t.isPoint()) {
    out = t.point;
    return true;
  }
  engine::Node* n = findNode(t);
  if (!n) return error(c, "no node " + shownPath(t) + " in the running scene");
  out = n->worldBoundingBox().center();
  if (out.x < 0 || out.x > 640 || out.y < 0 || out.y > 960) {
    return error(c, shownPath(t) + " is outside the design area, at " + describePoint(out));
  }
  return true;
}

bool Runner::needDown(const Command& c, int finger) {
  if (fingers_[finger].down) return true;
  return error(c, "finger " + std::to_string(finger) + " is not down");
}

void Runner::touch(TouchPhase phase, int finger, Vec2 at) {
  Director::instance().queueTouch(phase, finger, at);
  Finger& f = fingers_[finger];
  f.at = at;
  f.down = phase == TouchPhase::Began || phase == TouchPhase::Moved;
  frame();
}

bool Runner::step(const Command& c) {
  // Targets are found before anything is played, and the line is recorded with their points
  // before its first frame runs.
  Command resolved = c;
  if (!resolve(c, resolved)) return false;
  record(resolved);
  return perform(resolved);
}

// The touch lines' targets as points: a for where a touch goes (a moveto's end too), b for the
// end of a drag. A finger that a line moves or lifts must be down.
bool Runner::resolve(const Command& c, Command& resolved) {
  Vec2 a, b;
  switch (c.verb) {
    case Verb::MoveTo:
      if (!needDown(c, c.finger) || !point(c, c.a, a)) return false;
      resolved.a = {{}, a};
      return true;
    case Verb::Drag:
      if (!point(c, c.a, a) || !point(c, c.b, b)) return false;
      resolved.a = {{}, a};
      resolved.b = {{}, b};
      return true;
    case Verb::Tap:
    case Verb::Press:
    case Verb::Rub:
      if (!point(c, c.a, a)) return false;
      resolved.a = {{}, a};
      return true;
    case Verb::Release:
    case Verb::Cancel:
      return needDown(c, c.finger);
    default:
      return true;
  }
}

// `c` with its targets resolved.
bool Runner::perform(const Command& c) {
  switch (c.verb) {
    case Verb::Wait:
      waitSeconds(c.seconds);
      return true;
    case Verb::Tap:
    case Verb::Press:
    case Verb::MoveTo:
    case Verb::Drag:
    case Verb::Rub:
    case Verb::Release:
    case Verb::Cancel:
      touches(c);
      return true;
    case Verb::Back:
      backKey();
      return true;
    case Verb::Background:
    case Verb::Foreground:
      goAway(c.verb == Verb::Background);
      return true;
    case Verb::Platform:
      engine::deliverPlatformMessage(c.text);
      frame();
      return true;
    case Verb::Set:
      set(c);
      return true;
    case Verb::Shot:
      return shot(c);
    case Verb::Draw:
      draw();
      return true;
    case Verb::Restart:
      return restart(c);
    case Verb::Route:
      soak_->route(c, index_);
      return true;
    case Verb::Monkey:
      return soak_->monkey(c, index_);
    default:
      return verdict(c, checks_.check(c));
  }
}

void Runner::touches(const Command& c) {
  const TouchPhase began = TouchPhase::Began, moved = TouchPhase::Moved;
  const TouchPhase ended = TouchPhase::Ended;
  Vec2 a = c.a.point;
  switch (c.verb) {
    case Verb::Tap:
      touch(began, c.finger, a);
      touch(ended, c.finger, a);
      break;
    case Verb::Press:
      touch(began, c.finger, a);
      break;
    case Verb::MoveTo:
      slide(c.finger, a, c.count);
      break;
    case Verb::Drag:
      touch(began, 0, a);
      slide(0, c.b.point, c.count);
      touch(ended, 0, c.b.point);
      break;
    case Verb::Rub:
      if (!fingers_[c.finger].down) touch(began, c.finger, a);
      for (int i = 0; i < c.count; ++i)
        touch(moved, c.finger, a + Vec2{i % 2 ? -4.0f : 4.0f, 0});
      break;
    default:  // Release, Cancel
      touch(c.verb == Verb::Release ? ended : TouchPhase::Cancelled, c.finger,
            fingers_[c.finger].at);
      break;
  }
}

// From where the finger is to `to`, one move a frame.
void Runner::slide(int finger, Vec2 to, int steps) {
  const TouchPhase moved = TouchPhase::Moved;
  Vec2 from = fingers_[finger].at;
  for (int i = 1; i <= steps; ++i)
    touch(moved, finger, from + (to - from) * (float(i) / steps));
}

void Runner::backKey() {
  Director::instance().queueKey(engine::KeyCode::Back, true);
  frame();
  Director::instance().queueKey(engine::KeyCode::Back, false);
  frame();
}

void Runner::goAway(bool toBackground) {
  if (auto* app = engine::Application::instance()) {
    toBackground ? app->applicationDidEnterBackground() : app->applicationWillEnterForeground();
  } else {
    toBackground ? Director::instance().stopAnimation() : Director::instance().startAnimation();
  }
}

void Runner::set(const Command& c) {
  auto& s = engine::Settings::instance();
  if (c.type == scenario::Type::Bool)
    s.setBool(c.key, c.flag);
  else if (c.type == scenario::Type::Int)
    s.setInt(c.key, c.count);
  else
    s.setString(c.key, c.text);
}

bool Runner::shot(const Command& c) {
  std::string path =
      setup_.shotsDir.empty() || c.text.front() == '/' ? c.text : setup_.shotsDir + "/" + c.text;
  std::string why = "no renderer";
  if (!setup_.renderer) return error(c, "cannot write " + path + ": " + why);
  draw();
  if (!setup_.renderer->savePng(path, &why)) return error(c, "cannot write " + path + ": " + why);
  return true;
}

}  // namespace host
