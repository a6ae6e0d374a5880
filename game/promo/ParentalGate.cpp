/*
 * Puts a sum in front of an action and runs the action only after the right answer. guard adds the
 * gate to the running scene; init picks the numbers, builds the panel and registers two swallowing
 * listeners ahead of the others. Touches go through touchEnded to type, which compares once enough
 * digits are in. An answer, the back key or a tap outside ends in close, which runs at most once.
 */
#include "game/promo/ParentalGate.h"

#include "engine/director.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"

namespace {

const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                              "five", "six", "seven", "eight", "nine"};
// Asked before the listeners of every screen and of the scene graph, and alone.
constexpr int kPriority = -1000;
constexpr int kOnTop = 10000;
constexpr uint32_t kTitleColour = 0x8f6ab8;

}  // namespace

void ParentalGate::guard(std::function<void()> open) {
  // A missing setting reads as true, so the gate asks unless it was switched off explicitly.
  if (!engine::Settings::instance().getBool(keys::parentalGate, true)) {
    if (open) open();
    return;
  }
  engine::Scene* scene = engine::Director::instance().runningScene();
  // The name lookup keeps a scene to one gate at a time. Without a running scene the request is
  // dropped and open is not called.
  if (!scene || scene->childByName(kName)) return;
  auto gate = create(std::move(open));
  if (gate) scene->addChild(gate, kOnTop, kName);
}

engine::RefPtr<ParentalGate> ParentalGate::create(std::function<void()> onPassed) {
  return engine::createInit<ParentalGate>(std::move(onPassed));
}

bool ParentalGate::init(std::function<void()> onPassed) {
  if (!Layer::init()) return false;
  onPassed_ = std::move(onPassed);
  // Two numbers up to nine that make 10 to 18: always two digits to type in the right order,
  // which random taps hit once in a hundred tries.
  int a = 4 + static_cast<int>(engine::random() % 6);
  // a is 4 to 9 and b runs from 10 - a to 9. With a = 7, b is 3 to 9 and the sum 10 to 16; the
  // lower bound of b is what keeps the sum at two digits.
  int b = 10 - a + static_cast<int>(engine::random() % static_cast<uint32_t>(a));
  answer_ = std::to_string(a + b);
  // Must come before the question is set, because it creates panel_ and the label looked up next.
  build();
  static_cast<engine::Label*>(panel_->childByName("question"))
      ->setText(std::string("What is ") + kWords[a] + " plus " + kWords[b] + "?");

  touches_ = engine::TouchListener::create();
  touches_->swallow = true;
  // Returning true claims the touch, which is what brings its end to onEnded.
  touches_->onBegan = [](const engine::Touch&) { return true; };  // every touch is the gate's
  touches_->onEnded = [this](const engine::Touch& t) { touchEnded(t.location); };
  engine::EventDispatcher::instance().addWithFixedPriority(touches_.get(), kPriority);
  backKey_ = engine::KeyListener::create();
  backKey_->swallow = true;
  // Both listeners capture this object, so they have to be out of the dispatcher before it is
  // destroyed; close and onExit see to that.
  backKey_->onReleased = [this](engine::KeyCode key) {
    if (key == engine::KeyCode::Back) close(false);
  };
  engine::EventDispatcher::instance().addWithFixedPriority(backKey_.get(), kPriority);
  return true;
}

void ParentalGate::build() {
  auto shade = engine::Sprite::create("gate/shade.png");
  shade->setAnchor({0, 0});
  // Stretches the picture 10 times across and 15 times up, which covers 640 x 960 from a picture
  // 64 points square.
  shade->setScale(640.0f / 64, 960.0f / 64);
  addChild(shade, 0);

  auto panel = engine::Sprite::create("gate/panel.png");
  panel->setName("panel");
  panel->setPosition(320, 480);
  addChild(panel, 1);
  // The layer owns the panel as a child; panel_ only points to it. The label helper and addKey use
  // it, so it is set before them.
  panel_ = panel.get();
  // Positions in the panel's own points (560 x 640, y up).
  auto label = [this](const char* name, const std::string& text, float points, uint32_t colour,
                      engine::Vec2 at, float width) {
    auto l = engine::Label::create(text);
    l->setName(name);
    l->setFontSize(points);
    l->setColor(colour);
    l->setContentSize({width, points * 2.6f});
    l->setAnchor({0.5f, 0.5f});
    l->setPosition(at.x, at.y);
    panel_->addChild(l, 1);
    return l.get();
  };
  label("title", "For grown-ups", 34, kTitleColour, {280, 488}, 480);
  label("question", "", 30, engine::Label::kDefaultColor, {280, 426}, 480);
  shown_ = label("answer", "?", 40, engine::Label::kDefaultColor, {280, 358}, 190);
  // Two rows of five: 1 to 5, then 6 to 9 and 0, as on a phone's number row.
  keys_.assign(10, nullptr);
  // i = 0 places digit 1 at (80, 230), i = 5 places 6 at (80, 112), and i = 9 wraps to digit 0 at
  // (480, 112).
  for (int i = 0; i < 10; ++i)
    addKey((i + 1) % 10, {80.0f + 100.0f * (i % 5), i < 5 ? 230.0f : 112.0f});
}

void ParentalGate::addKey(int digit, engine::Vec2 at) {
  auto key = engine::Sprite::create("gate/key.png");
  key->setName("key" + std::to_string(digit));
  key->setPosition(at.x, at.y);
  key->setScale(0.92f);
  auto number = engine::Label::create(std::to_string(digit));
  number->setFontSize(44);
  number->setColor(0x5f95c4);
  engine::Size size = key->contentSize();
  // The label takes the key's size and sits at its middle, 2 points higher, in the key's own
  // coordinates.
  number->setContentSize(size);
  number->setAnchor({0.5f, 0.5f});
  number->setPosition(size.width / 2, size.height / 2 + 2);
  key->addChild(number, 1);
  panel_->addChild(key, 1);
  keys_[digit] = key.get();
}

bool ParentalGate::touchEnded(engine::Vec2 world) {
  // A touch that ends after the gate has closed must not type or close again.
  if (closed_) return true;
  // The keys are children of the panel, so their bounding boxes are in this space.
  engine::Vec2 inPanel = panel_->toNodeSpace(world);
  for (int digit = 0; digit <= 9; ++digit) {
    if (keys_[digit]->boundingBox().contains(inPanel)) {
      type(digit);
      return true;
    }
  }
  engine::Rect whole{{0, 0}, panel_->contentSize()};
  // A tap on the panel that misses the keys does nothing, so a near miss does not cost the
  // attempt.
  if (!whole.contains(inPanel)) close(false);  // a tap beside the panel
  return true;
}

void ParentalGate::type(int digit) {
  typed_ += static_cast<char>('0' + digit);
  shown_->setText(typed_);
  // Nothing is judged until the lengths match: for 12, a first digit of 3 is accepted, and the
  // gate closes as wrong after the second digit. There is no way to delete a digit.
  if (typed_.size() < answer_.size()) return;
  close(typed_ == answer_);
}

void ParentalGate::close(bool passed) {
  if (closed_) return;
  // Set before anything else, so a call that comes back here during the removal returns at once.
  closed_ = true;
  engine::RefPtr<ParentalGate> keep(this);  // removing it from its parent must not end it here
  auto& dispatcher = engine::EventDispatcher::instance();
  dispatcher.remove(touches_.get());
  dispatcher.remove(backKey_.get());
  // The link is taken out first and run last, when the gate has left the scene. If it calls guard
  // again, the old gate is no longer found by name.
  std::function<void()> open = passed ? std::move(onPassed_) : nullptr;
  removeFromParent();
  if (open) open();
}

// Covers a gate that leaves together with its scene without passing through close; onPassed_ is
// then not run. The null checks allow for a gate whose listeners were not created.
void ParentalGate::onExit() {
  auto& dispatcher = engine::EventDispatcher::instance();
  if (touches_) dispatcher.remove(touches_.get());
  if (backKey_) dispatcher.remove(backKey_.get());
  Layer::onExit();
}
