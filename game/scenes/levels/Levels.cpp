#include "game/scenes/levels/Levels.h"

#include "game/scenes/levels/GamePlaySceneCat.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"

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
    case 7:
      return GamePlaySceneCat::createScene();
    default:
      return nullptr;  // each level's createScene() is listed here as it lands
  }
}
