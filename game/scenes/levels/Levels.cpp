#include "game/scenes/levels/Levels.h"

#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"
#include "game/scenes/levels/GamePlaySceneCat.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"
#include "game/scenes/levels/GamePlaySceneTreatment.h"
#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"

namespace {
LevelSceneFactory& standIn() {
  static LevelSceneFactory factory;
  return factory;
}
}  // namespace

void setLevelSceneFactory(LevelSceneFactory factory) {
  standIn() = std::move(factory);
}

engine::RefPtr<engine::Scene> createLevelScene(int n) {
  if (standIn()) return standIn()(n);
  switch (n) {
    case 1:
      return GamePlaySceneRoomCleaning::createScene();
    case 2:
      return GamePlaySceneMeasurment::createScene();
    case 3:
      return GamePlaySceneDressCleaning::createScene();
    case 4:
      return GamePlaySceneBoyDressMaking::createScene();
    case 5:
      return GamePlaySceneTruckCleaning::createScene();
    case 6:
      return GamePlaySceneTreatment::createScene();
    case 7:
      return GamePlaySceneCat::createScene();
    default:
      return nullptr;
  }
}
