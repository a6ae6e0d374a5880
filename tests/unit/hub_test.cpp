/*
 * Drives the level-selection hub with queued touches and checks the outcome by the scenes entered,
 * the sounds played, the level numbers asked for and the actions left on the layer. The fixture
 * puts a new hub on screen before each test, and tests that try several cases call openHub()
 * again, because a hub that has been left no longer listens. Tests that tap areas call
 * standInLevels() first, so that opening a level is recorded in `asked` and shows a StandInLevel.
 * Touches take effect only when frames run, so expectations come after frames() or a helper that
 * runs them.
 */
#include <gtest/gtest.h>

#include "engine/actions.h"
#include "engine/settings.h"
#include "front_fixture.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/GamePlaySceneSelection.h"

using namespace engine;

namespace {

// The entry test pins the home button to this spot. Other tests tap it as a screen point, which
// works while the layer is not squeezed.
const Vec2 kHome{33, 886};
// The comparison is ordered: the stop has to be recorded before the selection sound.
const std::vector<std::string> kSelection = {"stop", "sounds/selection.mp3"};

// The tolerance is for points that went through the layer's scale, where 36 / 0.9 need not come
// out as exactly 40.
void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3);
  EXPECT_NEAR(got.y, want.y, 1e-3);
}

class HubTest : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    openHub();
  }
  // A new hub, on screen.
  void openHub() {
    hubScene = GamePlaySceneSelection::createScene();
    ASSERT_TRUE(hubScene);
    // The cast is unchecked and relies on the hub layer being the scene's first child.
    hub = static_cast<GamePlaySceneSelection*>(hubScene->children()[0].get());
    show(hubScene.get());
  }
  Node* area(int level) const { return hub->hubRoot->childByName("rect" + std::to_string(level)); }
  // World coordinates, because touches are queued as screen points.
  Vec2 centreOf(int level) const { return area(level)->worldBoundingBox().center(); }
  // Two taps in one frame: the second shows whether the hub still listens after the first.
  void tapTwice(Vec2 at) {
    // Both taps use finger 0, and all four events are queued before the single frame that delivers
    // them.
    for (int i = 0; i < 2; ++i) {
      Director::instance().queueTouch(TouchPhase::Began, 0, at);
      Director::instance().queueTouch(TouchPhase::Ended, 0, at);
    }
    frames(1);
  }
  StandInLevel* levelShown() const {
    return dynamic_cast<StandInLevel*>(Director::instance().runningScene()->children()[0].get());
  }
  // Keeps the scene alive after the director has moved on, so tests can still read `hub` once it
  // has been left.
  RefPtr<Scene> hubScene;
  GamePlaySceneSelection* hub = nullptr;
};

TEST_F(HubTest, EntryPlacesTheChromeAndLoopsAni1OnceTheFadeIsOver) {
  show(Scene::create().get());  // something to fade from
  auto scene = GamePlaySceneSelection::createScene();
  auto* fresh = static_cast<GamePlaySceneSelection*>(scene->children()[0].get());
  Director::instance().replaceScene(scene.get());
  // One frame is enough to enter the new scene but leaves the fade running, which is why no
  // animation has been played yet.
  frames(1);
  EXPECT_EQ(scenes(), std::vector<std::string>{"GamePlaySceneSelection"});
  EXPECT_EQ(fresh->homeButton->position(), kHome);
  EXPECT_EQ(fresh->homeButton->parent(), fresh);
  EXPECT_EQ(fresh->homeButton->localZOrder(), 1);
  ASSERT_TRUE(fresh->soundButton);
  EXPECT_EQ(fresh->soundButton->position(), (Vec2{33, 827}));
  EXPECT_EQ(fresh->soundMenu->localZOrder(), 2);
  ASSERT_TRUE(fresh->touchParticle && fresh->dragParticle);
  for (Node* particle : {fresh->touchParticle.get(), fresh->dragParticle.get()}) {
    EXPECT_EQ(particle->parent(), fresh);
    EXPECT_EQ(particle->position(), (Vec2{320, 480}));
    EXPECT_EQ(particle->localZOrder(), 6);
  }
  EXPECT_EQ(fresh->hubRoot->parent(), fresh);
  EXPECT_EQ(fresh->hubRoot->localZOrder(), 0);
  EXPECT_EQ(fresh->bannerBackdrop->position(), (Vec2{0, 960}));
  EXPECT_EQ(fresh->bannerBackdrop->localZOrder(), 20);
  EXPECT_TRUE(observed("played").empty());  // not before the fade is over
  frames(15);
  EXPECT_EQ(observed("played"), std::vector<std::string>{"ani1"});
  frames(90);  // well past the end of the animation: it has wrapped
  EXPECT_TRUE(fresh->hubTimeline->isPlaying());
  EXPECT_EQ(fresh->hubTimeline->currentAnimation(), "ani1");
}

TEST_F(HubTest, HomeLeavesForTheMainMenuWithTheSelectionSound) {
  standInLevels();
  // The delay is far longer than the test runs, so it can only be missing at the end if leaving
  // the hub stopped it.
  hub->runAction(delay(60));  // a step still pending on the layer
  Director::instance().queueTouch(TouchPhase::Began, 0, kHome);
  Director::instance().queueTouch(TouchPhase::Ended, 0, kHome);
  tap(centreOf(1));  // no longer heard: the hub's listeners are gone
  EXPECT_EQ(sounds(), kSelection);
  EXPECT_EQ(scenes(), std::vector<std::string>{"MainMenu"});
  EXPECT_EQ(hub->runningActionCount(), 0u);
  EXPECT_TRUE(asked.empty());
}

TEST_F(HubTest, EachAreaOpensItsLevelWithItsGroupsLeaveSteps) {
  standInLevels();
  for (int level = 1; level <= GamePlaySceneSelection::kLevelCount; ++level) {
    SCOPED_TRACE(level);
    openHub();
    asked.clear();
    hub->runAction(delay(60));
    tapTwice(centreOf(level));
    EXPECT_EQ(asked, std::vector<int>{level});  // the second tap was not heard
    EXPECT_EQ(scenes(), std::vector<std::string>{"StandInLevel"});
    // Levels 1 to 3 leave with the stop and the selection sound and clear the layer's actions.
    // Levels 4 to 7 leave silently and the pending delay survives, hence a count of 1.
    bool firstGroup = level <= 3;
    EXPECT_EQ(sounds(), firstGroup ? kSelection : std::vector<std::string>{});
    EXPECT_EQ(hub->runningActionCount(), firstGroup ? 0u : 1u);
    // The level registered its listener before the hub let go of its own: it must keep it.
    ASSERT_TRUE(levelShown());
    EXPECT_TRUE(levelShown()->listener->isRegistered());
  }
}

TEST_F(HubTest, OverlappingAreasOpenTheLowestNumberOnce) {
  standInLevels();
  struct Case {
    // The first entry is also the lowest, and its centre is where the taps land.
    std::vector<int> stacked;  // these areas are moved onto one spot, the others away
    int opened;
  } cases[] = {{{3, 5, 6}, 3}, {{4, 7}, 4}, {{2, 6, 7}, 2}, {{1, 2, 3, 4, 5, 6, 7}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    openHub();
    asked.clear();
    // Every area is moved away first, so that only the stacked ones can be hit.
    for (int level = 1; level <= 7; ++level)
      area(level)->setPosition(-2000, -2000);
    for (int level : c.stacked)
      area(level)->setPosition(175, 70);
    tapTwice(centreOf(c.stacked[0]));
    // levelAt() takes a point in the layer's space, so the world centre is converted. For {4, 7}
    // it answers 4, and `asked` holds one 4 although two taps were sent.
    EXPECT_EQ(hub->levelAt(hub->toNodeSpace(centreOf(c.stacked[0]))), c.opened);
    EXPECT_EQ(asked, std::vector<int>{c.opened});
    EXPECT_EQ(scenes(), std::vector<std::string>{"StandInLevel"});
  }
}

TEST_F(HubTest, AnAreaWhoseLevelIsNotBuiltDoesNothing) {
  standInLevels({6});
  area(5)->setPosition(area(6)->position());  // 5 is tested first and decides alone
  hub->runAction(delay(60));
  tapTwice(centreOf(6));
  EXPECT_EQ(asked, (std::vector<int>{5, 5}));  // both taps heard: nothing was torn down
  EXPECT_TRUE(scenes().empty());
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(hub->runningActionCount(), 1u);
  tap(kHome);  // and the hub still works
  EXPECT_EQ(scenes(), std::vector<std::string>{"MainMenu"});
}

TEST_F(HubTest, HomeWinsOverAnAreaUnderIt) {
  standInLevels();
  area(1)->setPosition(0, 820);
  // Proves that the moved area really lies under the button. Without the overlap the test would
  // pass without showing any priority.
  ASSERT_EQ(hub->levelAt(kHome), 1);
  tap(kHome);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(scenes(), std::vector<std::string>{"MainMenu"});
}

TEST_F(HubTest, BlockedTouchesReachNothing) {
  standInLevels();
  struct Case {
    const char* key;
    bool value;
  } cases[] = {{keys::touchStateParentScene, true}, {keys::touchState, false}};
  // Either setting blocks touches by itself, so each is tried alone on a new hub.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    openHub();
    Settings::instance().setBool(c.key, c.value);
    seen.clear();
    // The last point hits no area; a touch there would still move the particles if it got through.
    for (Vec2 at : {kHome, centreOf(1), centreOf(7), Vec2{320, 36}})
      tap(at);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(scenes().empty());
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(hub->touchParticle->position(), (Vec2{320, 480}));
    // Puts the setting back, otherwise the first case would go on blocking touches and hide a
    // failure of the second.
    Settings::instance().setBool(c.key, !c.value);
  }
}

TEST_F(HubTest, ParticlesFollowTheFingerInTheSqueezedLayer) {
  auto& settings = Settings::instance();
  settings.setBool(keys::scaleY, true);
  settings.setInt(keys::adData, 96);  // a tenth of the 960-pixel screen
  // The hub from SetUp() was built before these settings, so a new one is needed to get the scale
  // 1 - 96 / 960 = 0.9.
  openHub();
  ASSERT_FLOAT_EQ(hub->scaleY(), 0.9f);
  standInLevels();
  auto& director = Director::instance();
  director.queueTouch(TouchPhase::Began, 0, {320, 36});  // below the rooms: no target
  frames(1);
  // Only y is squeezed: screen y 36 becomes 36 / 0.9 = 40, and later 27 becomes 30, while x stays
  // as it is.
  expectNear(hub->touchParticle->position(), {320, 40});  // in the layer's own space
  expectNear(hub->dragParticle->position(), {320, 40});
  director.queueTouch(TouchPhase::Moved, 0, {100, 27});
  frames(1);
  expectNear(hub->dragParticle->position(), {100, 30});
  // The touch particle marks where the finger went down; only the drag particle follows the move.
  expectNear(hub->touchParticle->position(), {320, 40});
  director.queueTouch(TouchPhase::Ended, 0, {100, 27});
  frames(1);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(sounds().empty());
  EXPECT_TRUE(scenes().empty());
}

TEST_F(HubTest, TheSevenAreasAreSeparateAndClearOfTheChrome) {
  Rect chrome[] = {hub->homeButton->boundingBox(), hub->soundButton->boundingBox()};
  Rect screen{{0, 0}, Director::kDesignSize};
  for (int level = 1; level <= 7; ++level) {
    SCOPED_TRACE(level);
    Node* a = area(level);
    ASSERT_TRUE(a);
    Rect box = a->boundingBox();
    EXPECT_GT(box.size.width * box.size.height, 0);
    // Two opposite corners inside the screen are enough to place the whole box inside it.
    EXPECT_TRUE(screen.contains(box.origin) && screen.contains({box.maxX(), box.maxY()}));
    for (const Rect& c : chrome)
      EXPECT_FALSE(box.intersects(c));
    // Comparing only with lower numbers checks each pair once, 21 pairs for seven areas.
    for (int other = 1; other < level; ++other)
      EXPECT_FALSE(box.intersects(area(other)->boundingBox())) << "with rect" << other;
  }
}

}  // namespace
