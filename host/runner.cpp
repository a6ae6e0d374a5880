#include "host/runner.h"

#include <cmath>
#include <cstdio>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/platform.h"
#include "engine/renderer.h"
#include "engine/settings.h"

namespace host {

using engine::Director;
using engine::TouchPhase;
using engine::Vec2;
using scenario::Command;
using scenario::Event;
using scenario::Verb;

namespace {
constexpr double kStep = 1.0 / 30;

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

RunResult Runner::run() {
  for (const Command& c : script_.commands) {
    if (isClosed() || !step(c)) break;
    // Frames that other commands ran count as waited: the next wait starts from there.
    if (c.verb != Verb::Wait) target_ = std::max(target_, clock_);
  }
  return result_;
}

bool Runner::isClosed() const {
  return setup_.closed && setup_.closed();
}

void Runner::frame() {
  setup_.frame();
  clock_ += kStep;
}

void Runner::waitSeconds(double s) {
  // Time is kept as a target so that waits of odd lengths add up without drift.
  target_ += s;
  while (clock_ + 1e-9 < target_ && !isClosed())
    frame();
}

bool Runner::fail(const Command& c, const std::string& expected, const std::string& got) {
  message_ =
      script_.file + ":" + std::to_string(c.line) + ": expected " + expected + ", got " + got;
  std::fprintf(stderr, "%s\n", message_.c_str());
  result_ = kFailed;
  return false;
}

bool Runner::error(const Command& c, const std::string& what) {
  message_ = script_.file + ":" + std::to_string(c.line) + ": " + what;
  std::fprintf(stderr, "%s\n", message_.c_str());
  result_ = kScenarioError;
  return false;
}

engine::Node* Runner::node(const Command&, const scenario::Target& t) {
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
  if (!n) return error(c, "no node " + t.text() + " in the running scene");
  out = n->worldBoundingBox().center();
  if (out.x < 0 || out.x > 640 || out.y < 0 || out.y > 960) {
    return error(c, t.text() + " is outside the design area, at " + describePoint(out));
  }
  return true;
}

bool Runner::needDown(const Command& c, int finger) {
  if (fingers_[finger].down) return true;
  return error(c, "finger " + std::to_string(finger) + " is not down");
}

void Runner::touch(int phase, int finger, Vec2 at) {
  Director::instance().queueTouch(phase, finger, at);
  Finger& f = fingers_[finger];
  f.at = at;
  f.down =
      phase == static_cast<int>(TouchPhase::Began) || phase == static_cast<int>(TouchPhase::Moved);
  frame();
}

bool Runner::step(const Command& c) {
  const int began = static_cast<int>(TouchPhase::Began),
            moved = static_cast<int>(TouchPhase::Moved);
  const int ended = static_cast<int>(TouchPhase::Ended);
  Vec2 a, b;
  switch (c.verb) {
    case Verb::Wait:
      waitSeconds(c.seconds);
      return true;
    case Verb::Tap:
      if (!point(c, c.a, a)) return false;
      touch(began, c.finger, a);
      touch(ended, c.finger, a);
      return true;
    case Verb::Press:
      if (!point(c, c.a, a)) return false;
      touch(began, c.finger, a);
      return true;
    case Verb::MoveTo:
    case Verb::Drag: {
      int finger = c.verb == Verb::Drag ? 0 : c.finger;
      if (c.verb == Verb::Drag) {
        if (!point(c, c.a, a) || !point(c, c.b, b)) return false;
        touch(began, finger, a);
      } else {
        if (!needDown(c, finger) || !point(c, c.a, b)) return false;
      }
      Vec2 from = fingers_[finger].at;
      for (int i = 1; i <= c.count; ++i)
        touch(moved, finger, from + (b - from) * (float(i) / c.count));
      if (c.verb == Verb::Drag) touch(ended, finger, b);
      return true;
    }
    case Verb::Rub:
      if (!point(c, c.a, a)) return false;
      if (!fingers_[c.finger].down) touch(began, c.finger, a);
      for (int i = 0; i < c.count; ++i)
        touch(moved, c.finger, a + Vec2{i % 2 ? -4.0f : 4.0f, 0});
      return true;
    case Verb::Release:
    case Verb::Cancel:
      if (!needDown(c, c.finger)) return false;
      touch(c.verb == Verb::Release ? ended : static_cast<int>(TouchPhase::Cancelled), c.finger,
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
      auto& s = engine::Settings::shared();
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
      Director::instance().render();
      setup_.renderer->present();  // what the player sees, the platform's banner included
      if (!setup_.renderer->savePng(path, &why))
        return error(c, "cannot write " + path + ": " + why);
      return true;
    }
    case Verb::ExpectEvent:
    case Verb::RefuteEvent:
      return event(c);
    default:
      return expectState(c);
  }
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
    auto value = engine::Settings::shared().describe(c.key);
    std::string want = c.absent ? "absent" : "\"" + c.text + "\"";
    std::string got = value ? "\"" + *value + "\"" : "absent";
    return got == want || fail(c, "setting " + c.key + " = " + want, got);
  }
  engine::Node* n = node(c, c.a);
  if (!n) return error(c, "no node " + c.a.text() + " in the running scene");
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
