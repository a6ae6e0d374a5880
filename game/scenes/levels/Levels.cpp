#include "game/scenes/levels/Levels.h"

engine::RefPtr<engine::Scene> createLevelScene(int n) {
  switch (n) {
    default:
      return nullptr;  // each level's createScene() is listed here as it lands
  }
}
