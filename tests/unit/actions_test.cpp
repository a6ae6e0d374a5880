/*
 * Runs actions, easing curves and keyed callbacks against a live scene, one thirtieth of a second
 * per frame. Tests attach work to a layer or a child node, advance time with frames(), then
 * compare positions, flags and the count of running actions. Expected values therefore come from
 * frame arithmetic: seconds times 30. The curve test alone needs no scene and calls the easing
 * functions directly.
 */
#include <gtest/gtest.h>

#include "engine/actions.h"
#include "engine/ease.h"
#include "engine/layer.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// A running scene with one layer, so that actions and callbacks advance with the frames.
class ActionsTest : public EngineTest {
 protected:
  // The layer joins the scene before it runs, and one frame passes, so tests count their frames
  // from a scene that is already running.
  void SetUp() override {
    EngineTest::SetUp();
    scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    Director::instance().runWithScene(scene.get());
    frames(1);
  }
  RefPtr<Scene> scene;
  RefPtr<Layer> layer;
};

TEST_F(ActionsTest, DelayThenCallFiresOnTheFrameTheDelayEnds) {
  int firedAt = -1;
  int frame = 0;
  // The callback captures frame by reference, so it records the loop's value at the moment it
  // fires.
  layer->runAction(sequence({delay(0.4f), call([&] { firedAt = frame; })}));
  for (frame = 1; frame <= 20; ++frame)
    frames(1);
  EXPECT_EQ(firedAt, 12);  // 0.4 s at 30 frames a second
  EXPECT_EQ(layer->runningActionCount(), 0u);
}

TEST_F(ActionsTest, TweensReachTheirEndAndStayThere) {
  RefPtr<Node> n = Node::create();
  layer->addChild(n);
  n->setPosition(100, 100);
  n->runAction(spawn({moveTo(0.5f, {200, 300}), scaleTo(1.0f, 3.0f), fadeTo(1.0f, 55)}));
  // After 15 frames (0.5 s) the move is complete while the one-second tweens are half way: opacity
  // runs from 255 to 55, so it reads 155.
  frames(15);
  EXPECT_NEAR(n->position().x, 200, 1e-3);
  EXPECT_NEAR(n->position().y, 300, 1e-3);
  EXPECT_NEAR(n->scaleX(), 2.0f, 1e-3);  // half way from 1 to 3
  EXPECT_EQ(n->opacity(), 155);
  // 35 frames in total, five past the longest tween, to show that the values hold and the finished
  // group is removed.
  frames(20);
  EXPECT_NEAR(n->scaleY(), 3.0f, 1e-5);
  EXPECT_EQ(n->opacity(), 55);
  EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(ActionsTest, MoveByStartsFromWhereTheNodeIsWhenItsTurnComes) {
  RefPtr<Node> n = Node::create();
  layer->addChild(n);
  // A start position taken when the sequence was built would be 0 and end at 10; taken at the
  // move's turn it is 50 and ends at 60.
  n->runAction(sequence({call([&] { n->setPosition(50, 0); }), moveBy(0.2f, {10, 5})}));
  frames(10);
  EXPECT_NEAR(n->position().x, 60, 1e-4);
  EXPECT_NEAR(n->position().y, 5, 1e-4);
}

TEST_F(ActionsTest, ShakeForeverReturnsToItsStartEachCycle) {
  RefPtr<Node> n = Node::create();
  layer->addChild(n);
  n->setPosition(10, 10);
  n->runAction(repeatForever(sequence({moveBy(0.35f, {4, 0}), moveBy(0.35f, {-4, 0})})));
  frames(21);  // 0.7 s: one whole cycle
  EXPECT_NEAR(n->position().x, 10, 1e-3);
  // That makes 220 frames, ten cycles of 21 and 10 more. The outward leg lasts 10.5 frames, so x
  // is near 10 + 4 * 10 / 10.5 = 13.8; drift over the cycles would show here.
  frames(21 * 9 + 10);  // ten cycles and a third
  EXPECT_GT(n->position().x, 10.5f);
  EXPECT_EQ(n->runningActionCount(), 1u);
  n->stopAllActions();
  float x = n->position().x;
  frames(5);
  EXPECT_EQ(n->position().x, x);
}

TEST_F(ActionsTest, EasedMoveFollowsItsCurve) {
  struct Case {
    FinitePtr (*ease)(FinitePtr);
    float (*curve)(float);
  } cases[] = {{cubicInOut, easeCubicInOut}, {backInOut, easeBackInOut}, {bounceIn, easeBounceIn}};
  for (auto& c : cases) {
    RefPtr<Node> n = Node::create();
    layer->addChild(n);
    n->runAction(c.ease(moveTo(1.2f, {100, 0})));
    frames(9);  // a quarter of 36 frames
    EXPECT_NEAR(n->position().x, 100 * c.curve(0.25f), 1e-3);
    // 39 frames in total, past the 36 of the move, so curves that overshoot must still settle on
    // the target.
    frames(30);
    EXPECT_NEAR(n->position().x, 100, 1e-4);
  }
}

TEST(Ease, CurvesHaveTheirShape) {
  // The first half is 4t³, so 0.25 gives 0.0625; the second half mirrors it, so 0.75 gives 1 -
  // 0.0625.
  EXPECT_FLOAT_EQ(easeCubicInOut(0.25f), 0.0625f);
  EXPECT_FLOAT_EQ(easeCubicInOut(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(easeCubicInOut(0.75f), 0.9375f);
  EXPECT_LT(easeBackInOut(0.1f), 0.0f);  // pulls back before it goes
  EXPECT_GT(easeBackInOut(0.9f), 1.0f);  // and overshoots before it settles
  EXPECT_NEAR(easeBackInOut(1.0f), 1.0f, 1e-6);
  EXPECT_NEAR(easeBounceIn(0.5f), 0.234375f, 1e-6);
  EXPECT_NEAR(easeBounceIn(0.0f), 0.0f, 1e-6);
  EXPECT_NEAR(easeBounceIn(1.0f), 1.0f, 1e-6);
}

TEST_F(ActionsTest, CallbackThatStopsItsOwnLayersActionsDropsEverythingPending) {
  bool later = false, other = false;
  layer->runAction(
      sequence({delay(0.1f), call([&] { layer->stopAllActions(); }), call([&] { later = true; })}));
  layer->runAction(sequence({delay(0.5f), call([&] { other = true; })}));
  // The other sequence was due at frame 15, so after 30 frames a false flag means it was dropped
  // and isn't merely waiting.
  frames(30);
  EXPECT_FALSE(later);
  EXPECT_FALSE(other);
  EXPECT_EQ(layer->runningActionCount(), 0u);
}

TEST_F(ActionsTest, CallbackThatRemovesItsOwnNodeFromTheTree) {
  RefPtr<Node> n = Node::create();
  Node* raw = n.get();
  layer->addChild(n);
  bool after = false;
  raw->runAction(sequence({delay(0.1f), call([&] {
                             // Both the layer's reference and the test's go away while the node's
                             // own sequence is still executing, so the engine has to survive the
                             // node's release mid-step.
                             raw->removeFromParent();
                             n = nullptr;  // the last owner lets go inside the callback
                           }),
                           call([&] { after = true; })}));
  frames(10);
  EXPECT_FALSE(after);  // the node left the scene: its remaining steps never run
  EXPECT_EQ(layer->children().size(), 0u);
}

TEST_F(ActionsTest, ActionsWaitUntilTheNodeIsInTheRunningScene) {
  RefPtr<Node> n = Node::create();
  n->runAction(moveTo(0.1f, {10, 10}));
  frames(10);
  // Ten frames exceed the 0.1 s move, so an action that ran outside the scene would have ended by
  // now.
  EXPECT_EQ(n->position().x, 0);
  layer->addChild(n);
  frames(10);
  EXPECT_NEAR(n->position().x, 10, 1e-4);
}

TEST_F(ActionsTest, KeyedCallbacks) {
  int every = 0, once = 0, self = 0;
  layer->schedule([&](float) { ++every; }, "poll", 0.5f);
  layer->scheduleOnce([&] { ++once; }, 0.2f, "once");
  layer->schedule(
      [&](float) {
        if (++self == 3) layer->unschedule("self");
      },
      "self");
  // 31 frames are just over a second: "poll" fires at 0.5 s and 1.0 s, "once" at 0.2 s, and "self"
  // on each frame until it unschedules itself in its third call.
  frames(31);
  EXPECT_EQ(every, 2);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(self, 3);
  EXPECT_TRUE(layer->isScheduled("poll"));
  EXPECT_FALSE(layer->isScheduled("once"));
  layer->schedule([&](float) { every += 100; }, "poll", 0.5f);  // same key replaces
  // 46 frames in total. The new callback fires once, giving 2 + 100; the old one, had it survived,
  // would have fired at frame 45 and made 103.
  frames(15);
  EXPECT_EQ(every, 102);
}

}  // namespace
