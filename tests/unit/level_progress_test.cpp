#include <gtest/gtest.h>

#include <functional>

#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"
#include "game/scenes/levels/GamePlaySceneCat.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"
#include "game/scenes/levels/GamePlaySceneTreatment.h"
#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"
#include "game/scenes/levels/Levels.h"
#include "level_fixture.h"

using namespace engine;

namespace {

using LevelProgressTest = LevelTest;

template <class Level>
std::function<void(Node*)> on(std::function<void(Level&)> open) {
  return [open](Node* layer) { open(*dynamic_cast<Level*>(layer)); };
}

// Every level starts at its intro, whatever its flags of later steps hold at creation and
// however the screen is squeezed, and a step's flags move it on.
TEST_F(LevelProgressTest, ALevelsStepFollowsItsFlags) {
  using Treatment = GamePlaySceneTreatment;
  struct Case {
    int level, steps;
    std::function<void(Node*)> open;
    int step;
    const char* name;
  } cases[] = {
      {1, 16, on<GamePlaySceneRoomCleaning>([](auto& l) { l.dustingReady = true; }), 2, "dusting"},
      {2, 16, on<GamePlaySceneMeasurment>([](auto& l) { l.cutActive[3] = true; }), 11, "cut 3"},
      {3, 12, on<GamePlaySceneDressCleaning>([](auto& l) { l.needleDragging[2] = true; }), 6,
       "needle 2"},
      {4, 11, on<GamePlaySceneBoyDressMaking>([](auto& l) { l.cutterStepActive[1] = true; }), 5,
       "thread 2"},
      {5, 6, on<GamePlaySceneTruckCleaning>([](auto& l) { l.towelReady = true; }), 4, "towel"},
      {6, 16, on<Treatment>([](auto& l) { l.vegetableActive[Treatment::onion] = true; }), 10,
       Treatment::vegetableName(Treatment::onion)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    RefPtr<Scene> scene = createLevelScene(c.level);
    ASSERT_TRUE(scene);
    run(scene);
    // Squeezed inside out as for a banner twice the screen's height (which brings what waits
    // below the screen onto it), and it is still the intro.
    Node* layer = scene->children()[0].get();
    layer->setAnchor({0, 0});
    layer->setScaleY(-1);
    LevelStep start = levelStep(scene.get());
    EXPECT_EQ(start.level, c.level);
    EXPECT_EQ(start.steps, c.steps);
    EXPECT_EQ(start.step, 1);
    EXPECT_EQ(start.name, "intro");
    c.open(layer);
    LevelStep now = levelStep(scene.get());
    EXPECT_EQ(now.step, c.step);
    EXPECT_EQ(now.name, c.name);
  }
}

TEST_F(LevelProgressTest, TheLevelEndIsTheLastStepAndOtherScreensAreNoLevel) {
  RefPtr<Scene> scene = createLevelScene(3);
  run(scene);
  auto* layer = dynamic_cast<Layer*>(scene->children()[0].get());
  layer->addChild(LevelUp::createLevelUp(nullptr, layer, 3), 20);
  LevelStep end = levelStep(scene.get());
  EXPECT_EQ(end.step, end.steps);
  EXPECT_EQ(end.name, "level end");
  EXPECT_EQ(levelStep(Scene::create().get()).level, 0);
  EXPECT_EQ(levelStep(nullptr).level, 0);
}

}  // namespace
