#include "host/runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/platform.h"
#include "engine/printable.h"
#include "engine/renderer.h"
#include "engine/settings.h"
#include "game/scenes/levels/Levels.h"
#include "host/monkey.h"
#include "host/soak_report.h"

namespace host {

using engine::Director;
using engine::TouchPhase;
using engine::Vec2;
using scenario::Command;
using scenario::Event;
using scenario::Verb;

namespace {
constexpr double kStep = 1.0 / 30;
// The monkey draws after every third gesture: with the software renderer under the sanitizers a
// drawing of a level costs about twice the frames of a gesture, and the soaks have a budget.
constexpr int kGesturesPerDrawing = 3;
// A screen that has shown nothing to touch for this many gestures is brought back afresh.
constexpr int kBlindGestures = 20;

std::string describePoint(Vec2 p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f", p.x, p.y);
  return text;
}

// A script's event words are the observation kinds themselves ("sent", "effect", ...).
const char* kindOf(Event e) {
  return scenario::eventName(e);
}

bool matches(const Command& c, const LoggedEvent& e) {
  if (e.what.kind != kindOf(c.event)) return false;
  switch (c.event) {
    case Event::Exit:
      return e.what.name == std::to_string(c.count);
    case Event::Capture:
      return c.text.empty() ||
             (e.what.name.size() >= c.text.size() &&
              e.what.name.compare(e.what.name.size() - c.text.size(), c.text.size(), c.text) == 0);
    default:
      return e.what.name == c.text;
  }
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

// Visible, and where a finger can touch it: panels that slide away stay visible off-screen.
bool shows(const engine::Node* n) {
  if (!n || !n->isVisibleInTree()) return false;
  Vec2 at = n->worldBoundingBox().center();
  return at.x >= 0 && at.x <= scenario::kDesignWidth && at.y >= 0 &&
         at.y <= scenario::kDesignHeight;
}

// A node path as messages show it: a word of the scenario, so its unseen bytes written out.
std::string shown(const scenario::Target& t) {
  return engine::printable(t.text(), engine::kEchoPathBytes);
}

std::string runningScreen() {
  engine::Scene* s = Director::instance().runningScene();
  return s ? s->screenName() : "no scene";
}

// Lines that only check or mark, which the monkey's way back leaves out.
bool checksOnly(Verb v) {
  switch (v) {
    case Verb::Shot:
    case Verb::Route:
    case Verb::Monkey:
    case Verb::ExpectScene:
    case Verb::ExpectEvent:
    case Verb::RefuteEvent:
    case Verb::ExpectSetting:
    case Verb::ExpectVisible:
    case Verb::ExpectHidden:
    case Verb::ExpectOpacity:
      return true;
    default:
      return false;
  }
}

std::string expectedText(const Command& c) {
  std::string what = std::string(kindOf(c.event));
  if (c.event == Event::Exit) return what + " " + std::to_string(c.count);
  return c.text.empty() ? what : what + " " + c.text;
}
}  // namespace

Runner::Runner(const scenario::Scenario& script, RunnerSetup setup)
    : script_(script), setup_(std::move(setup)) {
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

engine::Node* Runner::node(const Command&, const scenario::Target& t) const {
  engine::Scene* scene = Director::instance().runningScene();
  if (!scene || t.path.empty()) return nullptr;
  engine::Node* n =
      scene->name() == t.path[0] ? static_cast<engine::Node*>(scene) : scene->findByName(t.path[0]);
  for (size_t i = 1; n && i < t.path.size(); ++i)
    n = n->childByName(t.path[i]);
  return n;
}

bool Runner::point(const Command& c, const scenario::Target& t, Vec2& out) {
  if (t.isPoint()) {
    out = t.point;
    return true;
  }
  engine::Node* n = node(c, t);
  if (!n) return error(c, "no node " + shown(t) + " in the running scene");
  out = n->worldBoundingBox().center();
  if (out.x < 0 || out.x > 640 || out.y < 0 || out.y > 960) {
    return error(c, shown(t) + " is outside the design area, at " + describePoint(out));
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
  const TouchPhase began = TouchPhase::Began, moved = TouchPhase::Moved;
  const TouchPhase ended = TouchPhase::Ended;
  // Targets are found before anything is played, and the line is recorded with their points
  // before its first frame runs.
  Vec2 a, b;
  Command resolved = c;
  switch (c.verb) {
    case Verb::MoveTo:
      if (!needDown(c, c.finger) || !point(c, c.a, b)) return false;
      resolved.a = {{}, b};
      break;
    case Verb::Drag:
      if (!point(c, c.a, a) || !point(c, c.b, b)) return false;
      resolved.a = {{}, a};
      resolved.b = {{}, b};
      break;
    case Verb::Tap:
    case Verb::Press:
    case Verb::Rub:
      if (!point(c, c.a, a)) return false;
      resolved.a = {{}, a};
      break;
    case Verb::Release:
    case Verb::Cancel:
      if (!needDown(c, c.finger)) return false;
      break;
    default:
      break;
  }
  record(resolved);
  switch (c.verb) {
    case Verb::Wait:
      waitSeconds(c.seconds);
      return true;
    case Verb::Tap:
      touch(began, c.finger, a);
      touch(ended, c.finger, a);
      return true;
    case Verb::Press:
      touch(began, c.finger, a);
      return true;
    case Verb::MoveTo:
    case Verb::Drag: {
      int finger = c.verb == Verb::Drag ? 0 : c.finger;
      if (c.verb == Verb::Drag) touch(began, finger, a);
      Vec2 from = fingers_[finger].at;
      for (int i = 1; i <= c.count; ++i)
        touch(moved, finger, from + (b - from) * (float(i) / c.count));
      if (c.verb == Verb::Drag) touch(ended, finger, b);
      return true;
    }
    case Verb::Rub:
      if (!fingers_[c.finger].down) touch(began, c.finger, a);
      for (int i = 0; i < c.count; ++i)
        touch(moved, c.finger, a + Vec2{i % 2 ? -4.0f : 4.0f, 0});
      return true;
    case Verb::Release:
    case Verb::Cancel:
      touch(c.verb == Verb::Release ? ended : TouchPhase::Cancelled, c.finger,
            fingers_[c.finger].at);
      return true;
    case Verb::Back:
      Director::instance().queueKey(engine::KeyCode::Back, true);
      frame();
      Director::instance().queueKey(engine::KeyCode::Back, false);
      frame();
      return true;
    case Verb::Background:
    case Verb::Foreground:
      if (auto* app = engine::Application::instance()) {
        c.verb == Verb::Background ? app->applicationDidEnterBackground()
                                   : app->applicationWillEnterForeground();
      } else {
        c.verb == Verb::Background ? Director::instance().stopAnimation()
                                   : Director::instance().startAnimation();
      }
      return true;
    case Verb::Platform:
      engine::deliverPlatformMessage(c.text);
      frame();
      return true;
    case Verb::Set: {
      auto& s = engine::Settings::instance();
      if (c.type == scenario::Type::Bool)
        s.setBool(c.key, c.flag);
      else if (c.type == scenario::Type::Int)
        s.setInt(c.key, c.count);
      else
        s.setString(c.key, c.text);
      return true;
    }
    case Verb::Shot: {
      std::string path = setup_.shotsDir.empty() || c.text.front() == '/'
                             ? c.text
                             : setup_.shotsDir + "/" + c.text;
      std::string why = "no renderer";
      if (!setup_.renderer) return error(c, "cannot write " + path + ": " + why);
      draw();
      if (!setup_.renderer->savePng(path, &why))
        return error(c, "cannot write " + path + ": " + why);
      return true;
    }
    case Verb::Draw:
      draw();
      return true;
    case Verb::Restart:
      return restart(c);
    case Verb::Route:
      if (!c.a.path.empty()) {
        waysBack_.push_back(c.a);
      } else {
        routed_ = true;
        route_ = index_;
        routeScreen_ = runningScreen();
      }
      return true;
    case Verb::Monkey:
      return monkey(c);
    case Verb::ExpectEvent:
    case Verb::RefuteEvent:
      return event(c);
    default:
      return expectState(c);
  }
}

// --- the monkey ---

bool Runner::monkey(const Command& c) {
  if (!monkey_) monkey_ = std::make_unique<Monkey>(setup_.seed);
  std::string screen = runningScreen();
  std::string place = c.a.path.empty() ? screen : screen + " " + c.a.text();
  if (!onTarget(c, screen)) return error(c, "monkey: " + place + " is not on screen");
  SoakReport report;
  report_ = &report;
  bool ok = true;
  int blind = 0;  // gestures in a row that found nothing on the screen to touch
  for (int spent = 0; ok && spent < c.count && !isClosed(); ++spent) {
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
    // Nothing looks at what happened during the gestures; a long soak would keep it all.
    if (setup_.events) setup_.events->forget();
    cursor_ = 0;
  }
  report_ = nullptr;
  report.print(stdout, place);
  std::fflush(stdout);
  return ok;
}

// One gesture of the monkey, played as the lines that record it read back, then a drawing if
// asked. A gesture that takes the game away from `screen` stops there, lifting its fingers.
bool Runner::gesture(const Command& c, const std::string& screen, bool thenDraw) {
  std::string text;
  for (const Command& g : monkey_->gesture(*Director::instance().runningScene()))
    text += scenario::format(g) + "\n";
  scenario::Scenario lines;
  std::string why;
  if (!scenario::parse(script_.file, text + (thenDraw ? "draw\n" : ""), lines, why))
    return error(c, "monkey: made a line it cannot read back: " + why);
  for (Command& g : lines.commands) {
    g.line = c.line;
    if (g.verb != Verb::Draw && !onTarget(c, screen)) {
      for (auto& [finger, state] : fingers_) {
        if (!state.down) continue;
        g.verb = Verb::Release;
        g.finger = finger;
        if (!play(g)) return false;
      }
      continue;
    }
    if (!play(g)) return false;
  }
  return true;
}

bool Runner::onTarget(const Command& c, const std::string& screen) const {
  Director& d = Director::instance();
  if (d.hasEnded() || !d.runningScene() || runningScreen() != screen) return false;
  if (c.a.path.empty()) return true;
  return shows(node(c, c.a));
}

// Waits, in tenths of a second and for at most two seconds, until the screen has changed from
// `from` (if it is about to) and no fade runs, since a fade takes no input.
void Runner::settle(const std::string& from) {
  Command wait;
  wait.verb = Verb::Wait;
  wait.seconds = 0.1;
  for (int i = 0; i < 20; ++i) {
    bool moved = runningScreen() != from || i >= 5;
    if (moved && !Director::instance().isFading()) return;
    play(wait);
  }
}

bool Runner::tapWayBack(const Command& c, const std::string& screen) {
  for (auto way = waysBack_.rbegin(); way != waysBack_.rend(); ++way) {
    if (!shows(node(c, *way))) continue;
    Command tap;
    tap.verb = Verb::Tap;
    tap.line = c.line;
    tap.a = *way;
    std::string from = runningScreen();
    if (!play(tap)) return false;
    settle(from);
    return onTarget(c, screen);
  }
  return false;
}

// `lost`: the screen is running but shows nothing to touch; only a restart brings it back.
bool Runner::bringBack(const Command& c, const std::string& screen, SoakReport& report, bool lost) {
  if (!lost) settle(screen);
  if (!lost && onTarget(c, screen)) return true;
  if (!lost && !Director::instance().hasEnded() && tapWayBack(c, screen)) {
    report.broughtBack(SoakReport::kTap);
    return true;
  }
  if (!lost && routed_ && route_ < index_ && !Director::instance().hasEnded() &&
      runningScreen() == routeScreen_) {
    std::string from = runningScreen();
    if (replay(route_ + 1, index_) && (settle(from), onTarget(c, screen))) {
      report.broughtBack(SoakReport::kRoute);
      return true;
    }
  }
  Command again;
  again.verb = Verb::Restart;
  again.line = c.line;
  if (!play(again)) return false;
  if (replay(0, index_) && (settle("Policy"), onTarget(c, screen))) {
    report.broughtBack(SoakReport::kRestart);
    return true;
  }
  return error(c, "monkey: a restart and the lines before this one did not bring " + screen +
                      " back (" + runningScreen() + " is running)");
}

// Plays the script's lines in [from, to) that do something; false at the first that cannot be
// played, which is not reported: the caller tries another way.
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

bool Runner::event(const Command& c) {
  const auto& all = setup_.events->events();
  for (size_t i = cursor_; i < all.size(); ++i) {
    if (!matches(c, all[i])) continue;
    if (c.verb == Verb::RefuteEvent) {
      return fail(
          c, "no " + expectedText(c),
          all[i].what.kind + " " + all[i].what.name + " at frame " + std::to_string(all[i].frame));
    }
    cursor_ = i + 1;
    return true;
  }
  if (c.verb == Verb::RefuteEvent) return true;
  std::string got;
  for (size_t i = cursor_; i < all.size(); ++i) {
    if (all[i].what.kind != kindOf(c.event)) continue;
    got += (got.empty() ? "" : ", ") + all[i].what.name;
  }
  return fail(c, expectedText(c), got.empty() ? "none since the previous match" : got);
}

bool Runner::expectState(const Command& c) {
  if (c.verb == Verb::ExpectScene) {
    engine::Scene* s = Director::instance().runningScene();
    std::string name = s ? s->screenName() : "no scene";
    return name == c.text || fail(c, "scene " + c.text, name);
  }
  if (c.verb == Verb::ExpectSetting) {
    auto value = engine::Settings::instance().describe(c.key);
    std::string want = c.absent ? "absent" : "\"" + c.text + "\"";
    std::string got = value ? "\"" + *value + "\"" : "absent";
    return got == want || fail(c, "setting " + c.key + " = " + want, got);
  }
  engine::Node* n = node(c, c.a);
  if (!n) return error(c, "no node " + shown(c.a) + " in the running scene");
  if (c.verb == Verb::ExpectOpacity) {
    return n->opacity() == c.count ||
           fail(c, "opacity " + std::to_string(c.count) + " of " + c.a.text(),
                std::to_string(n->opacity()));
  }
  bool visible = n->isVisibleInTree();
  bool want = c.verb == Verb::ExpectVisible;
  return visible == want ||
         fail(c, c.a.text() + (want ? " visible" : " hidden"), visible ? "visible" : "hidden");
}

}  // namespace host
