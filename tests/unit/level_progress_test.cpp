#include <gtest/gtest.h>

#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneCat.h"
#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"
#include "game/scenes/levels/Levels.h"
#include "level_fixture.h"

using namespace engine;

namespace {

using LevelProgressTest = LevelTest;

// Each level starts at its intro however the screen is squeezed, stays there while the intro
// plays, and reaches its first step on the frame its first button opens: the frame counts are
// the intros' own timings (e.g. level 6's 9 s at 30 frames a second).
TEST_F(LevelProgressTest, TheIntroEndsOnTheFrameTheFirstStepOpens) {
  struct Case {
    int level, steps, frames;
    const char* first;
  } cases[] = {
      {1, 16, 336, "dusting"}, {2, 16, 420, "measurement 1"}, {3, 12, 461, "make-up button"},
      {4, 11, 461, "cloth"},   {6, 16, 270, "thermometer"},   {7, 7, 181, "dressing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    RefPtr<Scene> scene = createLevelScene(c.level);
    ASSERT_TRUE(scene);
    run(scene);
    // Squeezed inside out as for a banner twice the screen's height, which brings what waits
    // below the screen onto it: still the intro.
    Node* layer = scene->children()[0].get();
    layer->setAnchor({0, 0});
    layer->setScaleY(-1);
    LevelStep start = levelStep(scene.get());
    EXPECT_EQ(start.level, c.level);
    EXPECT_EQ(start.steps, c.steps);
    EXPECT_EQ(start.step, 1);
    EXPECT_EQ(start.name, "intro");
    layer->setScaleY(1);
    frames(c.frames - 1);
    EXPECT_EQ(levelStep(scene.get()).name, "intro");
    frames(1);
    LevelStep now = levelStep(scene.get());
    EXPECT_EQ(now.step, 2);
    EXPECT_EQ(now.name, c.first);
    Director::instance().reset();
  }
}

// The truck and the cat move on by what the player dresses, not by time.
TEST_F(LevelProgressTest, DressingMovesTheTruckAndTheCatOn) {
  RefPtr<Scene> scene = createLevelScene(5);
  run(scene);
  auto* truck = dynamic_cast<GamePlaySceneTruckCleaning*>(scene->children()[0].get());
  ASSERT_TRUE(truck);
  seconds(20);
  EXPECT_EQ(levelStep(scene.get()).name, "intro");
  tap(centre(truck->grid.setup.tabs[1]));
  seconds(0.5f);
  tap(centre(truck->grid.thumbnails[1][2]));
  seconds(0.8f);
  LevelStep dressed = levelStep(scene.get());
  EXPECT_EQ(dressed.level, 5);
  EXPECT_EQ(dressed.steps, 6);
  EXPECT_EQ(dressed.step, 2);
  EXPECT_EQ(dressed.name, "dressing the truck");
  Director::instance().reset();

  scene = createLevelScene(7);
  run(scene);
  auto* cat = dynamic_cast<GamePlaySceneCat*>(scene->children()[0].get());
  ASSERT_TRUE(cat);
  seconds(7.5f);
  EXPECT_EQ(cat->step(), GamePlaySceneCat::Step::Dressing);
  for (int category : {0, 3}) {
    tap(centre(cat->grid.setup.tabs[category]));
    tap(centre(cat->grid.thumbnails[category][1]));
    seconds(0.8f);
  }
  LevelStep two = levelStep(scene.get());
  EXPECT_EQ(two.level, 7);
  EXPECT_EQ(two.steps, 7);
  EXPECT_EQ(two.step, 4);
  EXPECT_EQ(two.name, "categories dressed: 2");
}

TEST_F(LevelProgressTest, TheLevelEndIsTheLastStepAndOtherScreensAreNoLevel) {
  RefPtr<Scene> scene = createLevelScene(3);
  run(scene);
  auto* layer = dynamic_cast<Layer*>(scene->children()[0].get());
  layer->addChild(LevelUp::createLevelUp(nullptr, layer, 3), 20);
  LevelStep end = levelStep(scene.get());
  EXPECT_EQ(end.step, 12);
  EXPECT_EQ(end.steps, 12);
  EXPECT_EQ(end.name, "level end");
  EXPECT_EQ(levelStep(Scene::create().get()).level, 0);
  EXPECT_EQ(levelStep(nullptr).level, 0);
}

}  // namespace
