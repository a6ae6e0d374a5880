#include "host/monkey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

using namespace engine;
using scenario::Command;
using scenario::Verb;

namespace {

TEST(Monkey, NamesThatLookTouchable) {
  const std::pair<const char*, bool> cases[] = {
      {"btn0", true},        {"btnOk", true},      {"playBtn", true}, {"rect3", true},
      {"thread1Rect", true}, {"tick_2439", true},  {"no", true},      {"Up", true},
      {"moregames", true},   {"3", true},          {"1_0", true},     {"b2", true},
      {"GridCurtain", true}, {"eyes", false},      {"nose", false},   {"upper", false},
      {"part15", false},     {"walldust1", false}, {"Table", false},  {"", false},
  };
  for (auto [name, touchable] : cases)
    EXPECT_EQ(host::Monkey::looksTouchable(name), touchable) << name;
}

class MonkeyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (auto [name, x] : {std::pair{"btnLeft", 100.0f}, std::pair{"btnRight", 500.0f}}) {
      RefPtr<Sprite> s = Sprite::create(std::string(name) + ".png");
      s->setContentSize({100, 100});
      s->setPosition(x, 480);
      s->setName(name);
      scene->addChild(s);
    }
    RefPtr<Sprite> hidden = Sprite::create("hidden.png");
    hidden->setContentSize({100, 100});
    hidden->setPosition(320, 800);
    hidden->setVisible(false);
    scene->addChild(hidden);
  }
  // How many of the taps of `gestures` gestures land on the left button and the right one.
  std::pair<int, int> taps(host::Monkey& monkey, int gestures) {
    int left = 0, right = 0;
    for (int i = 0; i < gestures; ++i) {
      for (const Command& c : monkey.gesture(*scene)) {
        if (c.verb != Verb::Tap) continue;
        left += std::abs(c.a.point.x - 100) <= 50 && std::abs(c.a.point.y - 480) <= 50;
        right += std::abs(c.a.point.x - 500) <= 50 && std::abs(c.a.point.y - 480) <= 50;
      }
    }
    return {left, right};
  }
  RefPtr<Scene> scene = Scene::create();
};

// Every gesture ends with its fingers up, at whole design points on the screen, and never aims
// at a hidden node other than by a random point.
TEST_F(MonkeyTest, GesturesLiftTheirFingersAndStayOnTheScreen) {
  host::Monkey monkey(7);
  std::map<Verb, int> verbs;
  int onHidden = 0, touches = 0;
  for (int i = 0; i < 3000; ++i) {
    std::map<int, bool> down;
    for (const Command& c : monkey.gesture(*scene)) {
      ++verbs[c.verb];
      bool touching = c.verb == Verb::Tap || c.verb == Verb::Press || c.verb == Verb::MoveTo ||
                      c.verb == Verb::Rub;
      if (touching) {
        Vec2 p = c.a.point;
        ASSERT_TRUE(c.a.isPoint());
        ASSERT_EQ(p.x, std::round(p.x));
        ASSERT_EQ(p.y, std::round(p.y));
        ASSERT_TRUE(p.x >= 0 && p.x <= 640 && p.y >= 0 && p.y <= 960);
        ++touches;
        onHidden += std::abs(p.x - 320) < 50 && std::abs(p.y - 800) < 50;
      }
      if (c.verb == Verb::Press || c.verb == Verb::Rub) down[c.finger] = true;
      if (c.verb == Verb::MoveTo) {
        ASSERT_TRUE(down[c.finger]);
      }
      if (c.verb == Verb::Release || c.verb == Verb::Cancel) {
        ASSERT_TRUE(down[c.finger]);
        down[c.finger] = false;
      }
    }
    for (auto [finger, isDown] : down)
      ASSERT_FALSE(isDown) << "finger " << finger << " of gesture " << i;
  }
  for (Verb v : {Verb::Tap, Verb::Press, Verb::MoveTo, Verb::Rub, Verb::Release, Verb::Cancel,
                 Verb::Wait, Verb::Back, Verb::Background, Verb::Foreground, Verb::Platform})
    EXPECT_GT(verbs[v], 0) << static_cast<int>(v);
  // Random points only: the hidden node's box is about 1 % of the screen.
  EXPECT_LT(onHidden, touches / 50);
}

// A screen squeezed out of shape shows only what covers most of it, or nothing.
TEST_F(MonkeyTest, SeesWhenThereIsNothingToTouch) {
  host::Monkey monkey(5);
  monkey.gesture(*scene);
  EXPECT_FALSE(monkey.sawNothingToTouch());
  RefPtr<Scene> squeezed = Scene::create();
  RefPtr<Sprite> backdrop = Sprite::create("bg.png");
  backdrop->setContentSize({640, 960});
  backdrop->setAnchor({0, 0});
  squeezed->addChild(backdrop);
  RefPtr<Sprite> away = Sprite::create("btn0.png");
  away->setContentSize({100, 100});
  away->setPosition(320, -500);
  squeezed->addChild(away);
  monkey.gesture(*squeezed);
  EXPECT_TRUE(monkey.sawNothingToTouch());
}

// What took the game away is avoided from then on, though not for ever.
TEST_F(MonkeyTest, NodesThatTookTheGameAwayArePickedLess) {
  host::Monkey monkey(3);
  auto [left, right] = taps(monkey, 2000);
  EXPECT_GT(left, right / 2);
  // Blame every gesture that aimed at the left button, until it has been blamed often.
  for (int blamed = 0; blamed < 8;) {
    auto [l, r] = taps(monkey, 1);
    if (l > 0 && r == 0) {
      monkey.outcome(true);
      ++blamed;
    }
  }
  auto [leftAfter, rightAfter] = taps(monkey, 2000);
  EXPECT_LT(leftAfter, rightAfter / 10);
  // Gestures at it that stay on the screen win it back.
  for (int i = 0; i < 3000; ++i) {
    taps(monkey, 1);
    monkey.outcome(false);
  }
  auto [leftAgain, rightAgain] = taps(monkey, 2000);
  EXPECT_GT(leftAgain, rightAgain / 2);
}

}  // namespace
