/*
 * Judges one check line of a scenario and returns a Verdict. check() picks the method by verb:
 * event lines are compared with the log from a cursor onwards, while the others read the running
 * scene or the settings at that moment. Only a matched expectation moves the cursor forward, and
 * forgetEvents() sets it back to zero as the log is emptied.
 */
#include "host/checks.h"

#include "engine/director.h"
#include "engine/printable.h"
#include "engine/settings.h"

namespace host {

using engine::Director;
using scenario::Command;
using scenario::Event;
using scenario::Verb;

namespace {

// A script's event words are the observation kinds themselves ("sent", "effect", ...).
const char* kindOf(Event e) {
  return scenario::eventName(e);
}

bool matches(const Command& c, const LoggedEvent& e) {
  if (e.what.kind != kindOf(c.event)) return false;
  switch (c.event) {
    case Event::Exit:
      return e.what.name == std::to_string(c.count);
    // A capture is matched by the end of its name, so "menu.png" accepts "out/menu.png"; with no
    // text, any capture will do.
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

Verdict held() {
  return {};
}

Verdict failed(std::string expected, std::string got) {
  return {Verdict::kFailed, std::move(expected), std::move(got), {}};
}

}  // namespace

engine::Node* findNode(const scenario::Target& t) {
  engine::Scene* scene = Director::instance().runningScene();
  if (!scene || t.path.empty()) return nullptr;
  engine::Node* n =
      scene->name() == t.path[0] ? static_cast<engine::Node*>(scene) : scene->findByName(t.path[0]);
  for (size_t i = 1; n && i < t.path.size(); ++i)
    n = n->childByName(t.path[i]);
  return n;
}

std::string shownPath(const scenario::Target& t) {
  return engine::printable(t.text(), engine::kEchoPathBytes);
}

std::string runningScreen() {
  engine::Scene* s = Director::instance().runningScene();
  return s ? s->screenName() : "no scene";
}

bool Checks::handles(Verb verb) {
  switch (verb) {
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

Verdict Checks::check(const Command& c) {
  switch (c.verb) {
    case Verb::ExpectEvent:
    case Verb::RefuteEvent:
      return event(c);
    case Verb::ExpectScene:
      return scene(c);
    case Verb::ExpectSetting:
      return setting(c);
    // Ask handles() first: a verb that is no check would land in node() and be judged as if it
    // were ExpectHidden.
    default:
      return node(c);
  }
}

void Checks::forgetEvents() {
  if (events_) events_->forget();
  // The log starts again at index 0, so an old cursor would skip the first new events.
  cursor_ = 0;
}

// Events passed over on the way to a match are used up too. With a, b, a of one kind in the log,
// expecting b leaves the cursor at 2, so expecting a next matches the third event, not the first.
Verdict Checks::event(const Command& c) {
  const auto& all = events_->events();
  for (size_t i = cursor_; i < all.size(); ++i) {
    if (!matches(c, all[i])) continue;
    if (c.verb == Verb::RefuteEvent) {
      return failed("no " + expectedText(c), all[i].what.kind + " " + all[i].what.name +
                                                 " at frame " + std::to_string(all[i].frame));
    }
    cursor_ = i + 1;
    return held();
  }
  // Refuting leaves the cursor where it was, so several refutations in a row look at the same
  // stretch of the log.
  if (c.verb == Verb::RefuteEvent) return held();
  // The failure lists the names of the events of the same kind since the cursor, to show what came
  // instead.
  std::string got;
  for (size_t i = cursor_; i < all.size(); ++i) {
    if (all[i].what.kind != kindOf(c.event)) continue;
    got += (got.empty() ? "" : ", ") + all[i].what.name;
  }
  return failed(expectedText(c), got.empty() ? "none since the previous match" : got);
}

Verdict Checks::scene(const Command& c) const {
  std::string name = runningScreen();
  return name == c.text ? held() : failed("scene " + c.text, name);
}

Verdict Checks::setting(const Command& c) const {
  auto value = engine::Settings::instance().describe(c.key);
  // The quotes keep a stored text that reads absent apart from a setting that is not there.
  std::string want = c.absent ? "absent" : "\"" + c.text + "\"";
  std::string got = value ? "\"" + *value + "\"" : "absent";
  return got == want ? held() : failed("setting " + c.key + " = " + want, got);
}

// Visible, hidden or of an opacity: the node must be there to say.
Verdict Checks::node(const Command& c) const {
  engine::Node* n = findNode(c.a);
  // This holds for ExpectHidden as well: a mistyped path is reported as an error instead of
  // passing as hidden.
  if (!n) return {Verdict::kError, {}, {}, "no node " + shownPath(c.a) + " in the running scene"};
  if (c.verb == Verb::ExpectOpacity) {
    return n->opacity() == c.count
               ? held()
               : failed("opacity " + std::to_string(c.count) + " of " + c.a.text(),
                        std::to_string(n->opacity()));
  }
  bool visible = n->isVisibleInTree();
  bool want = c.verb == Verb::ExpectVisible;
  return visible == want
             ? held()
             : failed(c.a.text() + (want ? " visible" : " hidden"), visible ? "visible" : "hidden");
}

}  // namespace host
