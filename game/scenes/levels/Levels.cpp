/*
 * Turns a level number into its scene and reports how far a running level has come. A factory
 * given to setLevelSceneFactory answers for all numbers until an empty one replaces it. levelStep
 * searches the scene's direct children for a level and combines that level's own step list with
 * the presence of the end popup.
 */
#include "game/scenes/levels/Levels.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"
#include "game/scenes/levels/GamePlaySceneCat.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"
#include "game/scenes/levels/GamePlaySceneTreatment.h"
#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"

namespace {
LevelSceneFactory& standIn() {
  // Built on first use and empty until set, so it does not depend on the order in which files
  // initialise their statics.
  static LevelSceneFactory factory;
  return factory;
}

bool hasLevelEnd(const engine::Node& layer) {
  return std::any_of(layer.children().begin(), layer.children().end(),
                     [](const auto& child) { return dynamic_cast<LevelUp*>(child.get()); });
}

// A level says its own steps; the level end, when it has one, is the last of them, reached once
// its popup is up.
bool describe(const engine::Node* layer, LevelStep& out) {
  auto* level = dynamic_cast<const LevelScene*>(layer);
  if (!level) return false;
  std::vector<std::string> names = level->stepNames();
  bool ended = level->hasLevelEnd() && hasLevelEnd(*level);
  if (level->hasLevelEnd()) names.push_back("level end");
  // With five named steps and a level end the list has six entries: once the popup is up the index
  // is 5, reported as step 6 of 6. Before that the level's own index counts.
  int index = ended ? static_cast<int>(names.size()) - 1 : level->stepIndex();
  // Keeps an index outside the list from reading past the names; the list must hold at least one.
  index = std::clamp(index, 0, static_cast<int>(names.size()) - 1);
  out.level = level->number();
  out.steps = static_cast<int>(names.size());
  out.step = index + 1;
  out.name = names[index];
  return true;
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
    // An unknown number gives null, which the caller has to check.
    default:
      return nullptr;
  }
}

LevelStep levelStep(const engine::Scene* scene) {
  LevelStep out;
  if (!scene) return out;
  for (const auto& child : scene->children()) {
    // The first level found ends the search; with none, the default LevelStep is returned.
    if (describe(child.get(), out)) break;
  }
  return out;
}
