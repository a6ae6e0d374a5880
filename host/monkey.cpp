#include "host/monkey.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/scene.h"

namespace host {

using engine::Rect;
using engine::Vec2;
using scenario::Command;
using scenario::Verb;

namespace {

constexpr Rect kDesignArea{{0, 0}, {scenario::kDesignWidth, scenario::kDesignHeight}};
constexpr double kTouchableWeight = 6;
constexpr double kBlinkingWeight = 5;
// How rarely a node that took the game away is picked at the least: a screen such as the level
// hub is mostly doors.
constexpr double kLeastDamping = 1.0 / 1024;
constexpr double kBackdropWeight = 0.2;

// The kinds of gesture and how often each is played, out of the sum of the weights.
enum Kind { Tap, Drag, Rub, Hold, TwoFingers, Cancel, TapAnywhere, Pause, Back, Away, Message };
constexpr double kKindWeights[] = {28, 20, 10, 4, 6, 4, 6, 4, 3, 2, 4};

// A node spread over more than half the screen is most likely a backdrop.
bool backdrop(const Rect& onScreen) {
  return onScreen.size.width * onScreen.size.height >
         kDesignArea.size.width * kDesignArea.size.height / 2;
}

Rect cut(const Rect& a, const Rect& b) {
  float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return {{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}};
}

bool finite(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

Command touch(Verb verb, Vec2 at, int finger = 0, int count = 0) {
  Command c;
  c.verb = verb;
  c.a.point = at;
  c.finger = finger;
  c.count = count;
  return c;
}

Command bare(Verb verb) {
  Command c;
  c.verb = verb;
  return c;
}

Command wait(double seconds) {
  Command c;
  c.verb = Verb::Wait;
  c.seconds = seconds;
  return c;
}

// Banner heights as the platform side might report them: the numbers it should send, text the
// bridge reads a number from, and heights no screen has, which squeeze screens inside out or
// stretch them millions of times over.
const char* const kHeights[] = {"120", "0", "50", "96", "150", "480", "12px", " 12", "abc", ""};
const char* const kImpossibleHeights[] = {"-1",    "-120",       "960",         "961",
                                          "99999", "2147483647", "-2147483648", "99999999999999"};

// Other message texts: wrong shapes, other names, and not JSON at all.
const char* const kOddMessages[] = {
    "null",
    "[]",
    "42",
    "\"returnFromBanner\"",
    "{}",
    "{\"calling_method_name\":null}",
    "{\"calling_method_name\":\"returnFromBanner\"}",
    "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":null}",
    "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":[\"120\"]}",
    "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":120}}",
    ("{\"calling_method_name\":\"returnFromBanner\\u0000x\",\"calling_method_params\":"
     "{\"bundleid\":\"50\"}}"),
    "{\"calling_method_name\":\"showAd\",\"calling_method_params\":{}}",
    "{\"calling_method_name\":\"\",\"calling_method_params\":{\"bundleid\":\"50\"}}",
    "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"5",
    "{\"calling_method_name\":",
    "\xff\xfe{",
};

// The words of a name: split where a lower-case letter meets an upper-case one and around
// anything that is not a letter, all in lower case ("btnOk" -> "btn", "ok"; "thread1Rect" ->
// "thread", "1", "rect").
std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  auto kind = [](char ch) {
    return std::isdigit(static_cast<unsigned char>(ch))   ? 'd'
           : std::isalpha(static_cast<unsigned char>(ch)) ? 'a'
                                                          : ' ';
  };
  for (size_t i = 0; i < name.size(); ++i) {
    char ch = name[i];
    bool upper = std::isupper(static_cast<unsigned char>(ch));
    bool starts = i == 0 || kind(ch) != kind(name[i - 1]) ||
                  (upper && std::islower(static_cast<unsigned char>(name[i - 1])));
    if (kind(ch) == ' ') continue;
    if (starts || out.empty()) out.emplace_back();
    out.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

}  // namespace

bool Monkey::looksTouchable(const std::string& name) {
  static constexpr std::string_view kStarts[] = {
      "btn",    "button",  "rect",    "tick", "home",  "capture", "sound", "play",
      "replay", "refresh", "privacy", "more", "yes",   "no",      "ok",    "cross",
      "link",   "grid",    "up",      "down", "arrow", "tab",     "ad",    "new"};
  std::vector<std::string> w = words(name);
  // A word that is one of these, its plural, or for the longer ones any word they begin.
  for (const std::string& word : w) {
    for (std::string_view start : kStarts) {
      if (word.rfind(start, 0) != 0) continue;
      std::string_view more = std::string_view(word).substr(start.size());
      if (more.empty() || more == "s" || start.size() >= 4) return true;
    }
  }
  // Thumbnails are named by item number, buttons by a letter and a number ("b0"), and some drop
  // areas by two numbers ("0_0").
  bool numbered = !w.empty() && std::isdigit(static_cast<unsigned char>(w.back()[0]));
  return numbered &&
         (w.size() == 1 || w[0].size() == 1 || std::isdigit(static_cast<unsigned char>(w[0][0])));
}

void Monkey::collect(const engine::Node& node) {
  for (const auto& child : node.children()) {
    const engine::Node& n = *child;
    if (!n.isVisible()) continue;
    engine::Size size = n.contentSize();
    if (size.width > 0 && size.height > 0 && !dynamic_cast<const engine::Layer*>(&n)) {
      Rect box = n.worldBoundingBox();
      Rect onScreen = finite(box) ? cut(box, kDesignArea) : Rect{};
      if (onScreen.size.width >= 1 && onScreen.size.height >= 1) {
        auto damped = damping_.find(n.name());
        double damping = damped == damping_.end() ? 1 : damped->second;
        double weight = weightOf(n, onScreen) * damping;
        nodes_.push_back({onScreen, weight, damping, n.name()});
        weights_.push_back(weight);
      }
    }
    collect(n);
  }
}

// Buttons count more, blinking ones more again, and backdrops less.
double Monkey::weightOf(const engine::Node& n, const Rect& onScreen) {
  Look look{n.scaleX(), n.scaleY(), n.opacity()};
  looks_[&n] = look;
  auto before = lastLooks_.find(&n);
  bool blinking = before != lastLooks_.end() && !(before->second == look);
  bool button = dynamic_cast<const engine::MenuItemImage*>(&n) || looksTouchable(n.name());
  double weight = button ? kTouchableWeight * (blinking ? kBlinkingWeight : 1) : 1;
  if (backdrop(onScreen)) weight *= kBackdropWeight;
  return weight;
}

int Monkey::uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng_);
}

// Hundredths of a second, so that the line holds the exact value.
double Monkey::seconds(double low, double high) {
  return uniform(static_cast<int>(low * 100), static_cast<int>(high * 100)) / 100.0;
}

bool Monkey::chance(double p) {
  return std::bernoulli_distribution(p)(rng_);
}

// Mostly short rubs; now and then one long enough to clean a spot in one go.
int Monkey::rubMoves() {
  return chance(0.8) ? uniform(3, 30) : uniform(31, 250);
}

// Whole design points inside the middle of the box, where a hit test is surest to find it.
Vec2 Monkey::pointIn(const Rect& box) {
  std::uniform_real_distribution<float> u(0.2f, 0.8f);
  float x = box.minX() + box.size.width * u(rng_), y = box.minY() + box.size.height * u(rng_);
  return {std::clamp(std::round(x), 0.0f, scenario::kDesignWidth),
          std::clamp(std::round(y), 0.0f, scenario::kDesignHeight)};
}

Vec2 Monkey::anyPoint() {
  Vec2 p;
  for (int tries = 0; tries < 8; ++tries) {
    p = {static_cast<float>(uniform(0, static_cast<int>(scenario::kDesignWidth))),
         static_cast<float>(uniform(0, static_cast<int>(scenario::kDesignHeight)))};
    const Candidate* under = nullptr;
    for (const Candidate& c : nodes_) {
      if (c.box.contains(p) && (!under || c.box.size.width * c.box.size.height <
                                              under->box.size.width * under->box.size.height))
        under = &c;
    }
    if (!under) return p;
    if (under->damping >= 1 || chance(under->damping)) {
      aimedAt_.push_back(under->name);
      return p;
    }
  }
  return p;
}

Vec2 Monkey::nodePoint() {
  if (nodes_.empty() || chance(0.05)) return anyPoint();
  std::discrete_distribution<size_t> pick(weights_.begin(), weights_.end());
  const Candidate& node = nodes_[pick(rng_)];
  aimedAt_.push_back(node.name);
  return pointIn(node.box);
}

void Monkey::outcome(bool tookAway) {
  for (const std::string& name : aimedAt_) {
    auto [it, added] = damping_.emplace(name, 1.0);
    it->second = tookAway ? std::max(it->second / 2, kLeastDamping) : it->second * 2;
    if (it->second >= 1) damping_.erase(it);
  }
}

std::string Monkey::platformMessage() {
  int kind = uniform(0, 9);
  if (kind < 6) {
    // The wrong key now and then; an impossible height one time in ten (it leaves a screen
    // squeezed out of shape until it is entered again).
    const char* key = kind == 5 ? "height" : "bundleid";
    const char* height = chance(0.1) ? pick(kImpossibleHeights) : pick(kHeights);
    return std::string(
               "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"") +
           key + "\":\"" + height + "\"}}";
  }
  if (kind < 9) return pick(kOddMessages);
  // Printable noise with no blank at either end (the line is trimmed).
  std::string noise;
  for (int i = uniform(1, 60); i > 0; --i)
    noise += static_cast<char>(uniform(0x21, 0x7e));
  return noise;
}

// Looks at the scene afresh: the nodes to aim at, and how each looks now.
void Monkey::look(const engine::Scene& scene) {
  nodes_.clear();
  weights_.clear();
  aimedAt_.clear();
  lastLooks_.swap(looks_);
  looks_.clear();
  collect(scene);
  nothingToTouch_ =
      std::all_of(nodes_.begin(), nodes_.end(), [](const Candidate& c) { return backdrop(c.box); });
}

// What is picked up is carried to a few places in turn and rubbed on most of them: nodes, or
// anywhere (large targets, such as a client or a dirty wall, are found that way).
std::vector<Command> Monkey::drag() {
  Vec2 to = nodePoint();
  std::vector<Command> out = {touch(Verb::Press, to)};
  for (int stops = uniform(1, 3); stops > 0; --stops) {
    to = chance(0.5) ? nodePoint() : anyPoint();
    out.push_back(touch(Verb::MoveTo, to, 0, uniform(2, 20)));
    if (chance(0.7)) out.push_back(touch(Verb::Rub, to, 0, rubMoves()));
  }
  out.push_back(touch(Verb::Release, to));
  return out;
}

std::vector<Command> Monkey::twoFingers() {
  Vec2 a = nodePoint(), b = nodePoint();
  std::vector<Command> out = {touch(Verb::Press, a, 0), touch(Verb::Press, b, 1)};
  if (chance(0.5))
    out.push_back(touch(Verb::MoveTo, nodePoint(), 1, uniform(1, 10)));
  else
    out.push_back(touch(Verb::Rub, a, 0, uniform(2, 30)));
  int first = uniform(0, 1);
  out.push_back(touch(chance(0.2) ? Verb::Cancel : Verb::Release, {}, first));
  out.push_back(touch(Verb::Release, {}, 1 - first));
  return out;
}

std::vector<Command> Monkey::gesture(const engine::Scene& scene) {
  look(scene);
  std::discrete_distribution<int> kinds(std::begin(kKindWeights), std::end(kKindWeights));
  switch (kinds(rng_)) {
    case Tap:
      return {touch(Verb::Tap, nodePoint())};
    case Drag:
      return drag();
    case Rub: {
      Vec2 at = nodePoint();
      return {touch(Verb::Rub, at, 0, rubMoves()), touch(Verb::Release, at)};
    }
    case Hold: {
      Vec2 at = nodePoint();
      return {touch(Verb::Press, at), wait(seconds(0.3, 6)), touch(Verb::Release, at)};
    }
    case TwoFingers:
      return twoFingers();
    case Cancel:
      return {touch(Verb::Press, nodePoint()), touch(Verb::MoveTo, nodePoint(), 0, uniform(1, 10)),
              touch(Verb::Cancel, {})};
    case TapAnywhere:
      return {touch(Verb::Tap, anyPoint())};
    case Pause:
      return {wait(seconds(0.1, 1.5))};
    case Back:
      return {bare(Verb::Back)};
    case Away:
      return {bare(Verb::Background), wait(seconds(0, 1.5)), bare(Verb::Foreground)};
    case Message: {
      Command c = bare(Verb::Platform);
      c.text = platformMessage();
      return {c};
    }
  }
  return {};
}

}  // namespace host
