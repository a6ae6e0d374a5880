/*
 * Checks who receives touches and keys, and in what order. Input is queued on the director and
 * handed out when a frame runs, so the tests queue, run a frame and then compare the log of calls.
 * A touch is offered to listeners in turn as it begins; the ones that claim it get its later
 * phases, and a claim by a swallowing listener ends the offering. Further tests cover listeners
 * removed or orphaned, fades and menu items.
 */
#include <gtest/gtest.h>

#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// Two overlapping full-screen layers, "low" under "high", in a running scene.
class EventsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scene = Scene::create();
    low = Layer::create();
    high = Layer::create();
    scene->addChild(low, 0);
    scene->addChild(high, 1);
    Director::instance().runWithScene(scene.get());
    // The scene starts running on this frame; before it, listeners tied to its layers would not be
    // asked.
    frames(1);
  }
  // Makes a listener that logs each phase as "tag phase id". claims is what onBegan returns;
  // swallow matters only together with a claim. With a null node the listener is left unregistered
  // for the caller to add. Callers may ignore the result, since the dispatcher keeps registered
  // listeners alive.
  RefPtr<TouchListener> listen(Node* node, const std::string& tag, bool claims, bool swallow) {
    RefPtr<TouchListener> l = TouchListener::create();
    l->swallow = swallow;
    // Copies tag and claims, because the parameters are gone by the time a touch arrives.
    l->onBegan = [=, this](const Touch& t) {
      got.push_back(tag + " began " + std::to_string(t.id));
      return claims;
    };
    l->onMoved = [=, this](const Touch& t) {
      got.push_back(tag + " moved " + std::to_string(t.id));
    };
    l->onEnded = [=, this](const Touch& t) {
      got.push_back(tag + " ended " + std::to_string(t.id));
    };
    l->onCancelled = [=, this](const Touch& t) {
      got.push_back(tag + " cancelled " + std::to_string(t.id));
    };
    if (node) {
      EventDispatcher::instance().addWithSceneGraphPriority(l.get(), node);
    }
    return l;
  }
  // Queues one phase and runs one frame, so the handlers have run when it returns.
  void touch(TouchPhase phase, int id, Vec2 p = {100, 100}) {
    Director::instance().queueTouch(phase, id, p);
    frames(1);
  }
  RefPtr<Scene> scene;
  RefPtr<Layer> low, high;
  std::vector<std::string> got;
};

TEST_F(EventsTest, TopMostInDrawOrderIsAskedFirstAndSwallowingStopsTheRest) {
  listen(low.get(), "low", true, true);
  listen(high.get(), "high", true, true);
  touch(TouchPhase::Began, 0);
  touch(TouchPhase::Moved, 0);
  touch(TouchPhase::Ended, 0);
  std::vector<std::string> want = {"high began 0", "high moved 0", "high ended 0"};
  EXPECT_EQ(got, want);
}

TEST_F(EventsTest, UnclaimedOrNotSwallowedTouchesGoOnDown) {
  listen(low.get(), "low", true, false);
  listen(high.get(), "high", false, true);
  touch(TouchPhase::Began, 0);
  touch(TouchPhase::Cancelled, 0);
  // The upper layer is set to swallow but does not claim, so the touch goes on down. It then hears
  // no more of it, and the cancel reaches the lower layer alone.
  std::vector<std::string> want = {"high began 0", "low began 0", "low cancelled 0"};
  EXPECT_EQ(got, want);
}

TEST_F(EventsTest, FixedPrioritiesComeBeforeAndAfterTheSceneGraph) {
  auto early = listen(nullptr, "early", false, false);
  auto late = listen(nullptr, "late", false, false);
  // Added in the reverse of the expected order, so the result must come from the numbers: negative
  // before the scene graph, positive after it. None of the three claims the touch, so each one is
  // asked.
  EventDispatcher::instance().addWithFixedPriority(late.get(), 1);
  EventDispatcher::instance().addWithFixedPriority(early.get(), -1);
  listen(low.get(), "low", false, false);
  touch(TouchPhase::Began, 0);
  std::vector<std::string> want = {"early began 0", "low began 0", "late began 0"};
  EXPECT_EQ(got, want);
}

TEST_F(EventsTest, TwoFingersAtOnceEachGoToTheirOwnClaimer) {
  auto h = listen(high.get(), "high", true, true);
  auto l = listen(low.get(), "low", true, true);
  // Replaces the handler that listen installed, so that the claim depends on the finger.
  h->onBegan = [this](const Touch& t) {
    got.push_back("high began " + std::to_string(t.id));
    return t.id == 0;  // the upper layer takes only the first finger
  };
  touch(TouchPhase::Began, 0);
  touch(TouchPhase::Began, 1);
  touch(TouchPhase::Moved, 1);
  touch(TouchPhase::Moved, 0);
  touch(TouchPhase::Ended, 1);
  touch(TouchPhase::Ended, 0);
  // Claims are kept per touch id: finger 1 stays with the lower layer although the upper one,
  // which holds finger 0, would be asked first.
  std::vector<std::string> want = {"high began 0", "high began 1", "low began 1", "low moved 1",
                                   "high moved 0", "low ended 1",  "high ended 0"};
  EXPECT_EQ(got, want);
}

TEST_F(EventsTest, RemovingEveryListenerFromInsideADispatch) {
  auto h = listen(high.get(), "high", false, false);
  listen(low.get(), "low", true, true);
  // Empties the listener list while the dispatcher is walking it. The lower layer has not been
  // asked yet and must now be skipped, and h keeps this handler's owner alive until it returns.
  h->onBegan = [this](const Touch&) {
    got.push_back("high clears");
    EventDispatcher::instance().removeAllListeners();
    return false;
  };
  touch(TouchPhase::Began, 0);
  touch(TouchPhase::Ended, 0);
  std::vector<std::string> want = {"high clears"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(EventDispatcher::instance().listenerCount(), 0u);
}

TEST_F(EventsTest, ListenersOfNodesOutsideTheRunningSceneOrDeadAreNotAsked) {
  RefPtr<Layer> loose = Layer::create();  // never added to the scene
  listen(loose.get(), "loose", true, true);
  {
    RefPtr<Layer> brief = Layer::create();
    scene->addChild(brief, 5);
    listen(brief.get(), "brief", true, true);
    // Last reference but one; the layer dies at the closing brace, and its listener must leave the
    // dispatcher with it.
    brief->removeFromParent();
  }
  touch(TouchPhase::Began, 0);
  EXPECT_TRUE(got.empty());
  // A listener whose node is alive but outside the running scene stays registered; it is merely
  // passed over.
  EXPECT_EQ(EventDispatcher::instance().listenerCount(), 1u);  // only the loose layer's
}

TEST_F(EventsTest, NothingIsDispatchedDuringAFade) {
  listen(high.get(), "high", true, true);
  Director::instance().replaceScene(Scene::create().get());
  // Starts the fade, so the touch that follows falls on its second frame.
  frames(1);
  touch(TouchPhase::Began, 0);
  Director::instance().queueKey(KeyCode::Back, true);
  EXPECT_TRUE(got.empty());
  frames(15);
  EXPECT_FALSE(Director::instance().isFading());
}

TEST_F(EventsTest, KeysReachKeyListeners) {
  std::vector<std::string> keys;
  RefPtr<KeyListener> k = KeyListener::create();
  k->onReleased = [&](KeyCode c) { keys.push_back(c == KeyCode::Back ? "back" : "other"); };
  EventDispatcher::instance().addWithSceneGraphPriority(k.get(), high.get());
  Director::instance().queueKey(KeyCode::Back, true);
  Director::instance().queueKey(KeyCode::Back, false);
  frames(1);
  // Press and release are both delivered in the one frame, but only a release handler is set, so a
  // single entry is expected.
  EXPECT_EQ(keys, std::vector<std::string>{"back"});
}

// A swallowing key listener asked first keeps the key from the rest; a plain one passes it on.
TEST_F(EventsTest, ASwallowingKeyListenerKeepsTheKeyFromTheOnesAfterIt) {
  for (bool swallow : {true, false}) {
    SCOPED_TRACE(swallow ? "swallowing" : "plain");
    std::vector<std::string> heard;
    RefPtr<KeyListener> first = KeyListener::create(), below = KeyListener::create();
    first->swallow = swallow;
    first->onReleased = [&](KeyCode) { heard.push_back("first"); };
    below->onReleased = [&](KeyCode) { heard.push_back("below"); };
    EventDispatcher::instance().addWithSceneGraphPriority(below.get(), high.get());
    // Priority -10 puts this listener ahead of the scene graph, although it is added second.
    EventDispatcher::instance().addWithFixedPriority(first.get(), -10);
    Director::instance().queueKey(KeyCode::Back, true);
    Director::instance().queueKey(KeyCode::Back, false);
    frames(1);
    std::vector<std::string> want = {"first"};
    if (!swallow) want.push_back("below");
    EXPECT_EQ(heard, want);
    // Both handlers refer to this round's heard, so they have to be gone before the next round
    // begins.
    EventDispatcher::instance().remove(first.get());
    EventDispatcher::instance().remove(below.get());
  }
}

// The item covers 60 to 140 on both axes, so a release at (110, 95) counts and one at (300, 300)
// does not. Dragging off the item also takes away its selected look.
TEST_F(EventsTest, MenuItemFiresOnReleaseInsideOnly) {
  int presses = 0;
  RefPtr<MenuItemImage> item =
      MenuItemImage::create("soundOn.png", "soundOn.png", [&](MenuItemImage*) { ++presses; });
  item->setPosition(100, 100);  // 80 x 80 greybox around it
  RefPtr<Menu> menu = Menu::create({item.get()});
  high->addChild(menu, 2);
  listen(low.get(), "low", true, true);
  touch(TouchPhase::Began, 0, {100, 100});
  EXPECT_TRUE(item->isSelected());
  touch(TouchPhase::Ended, 0, {110, 95});
  EXPECT_EQ(presses, 1);
  touch(TouchPhase::Began, 0, {100, 100});
  touch(TouchPhase::Moved, 0, {300, 300});
  EXPECT_FALSE(item->isSelected());
  touch(TouchPhase::Ended, 0, {300, 300});
  EXPECT_EQ(presses, 1);
  menu->setVisible(false);
  touch(TouchPhase::Began, 0, {100, 100});
  touch(TouchPhase::Ended, 0, {100, 100});
  EXPECT_EQ(presses, 1);
  // The menu lies above the lower layer and swallows the first two touches, even the one released
  // outside the item. Only the touch made while the menu is hidden comes through.
  EXPECT_EQ(got, std::vector<std::string>({"low began 0", "low ended 0"}));
}

}  // namespace
