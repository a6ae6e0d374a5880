#include "game/scenes/levels/Levels.h"

#include <algorithm>
#include <array>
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
  static LevelSceneFactory factory;
  return factory;
}

// Every step of a level in the order of play, each with whether its flags say it is open now.
// The level reached is the last open one: the flags of a finished step may stay set, but those
// of a later step are never set early.
using Steps = std::vector<std::pair<std::string, bool>>;

bool any(const std::vector<bool>& flags) {
  return std::find(flags.begin(), flags.end(), true) != flags.end();
}
template <size_t N>
bool any(const std::array<bool, N>& flags) {
  return std::find(flags.begin(), flags.end(), true) != flags.end();
}
// Panels that slide in stay visible when out of sight: shown means within the level's 640 x 960,
// judged in the space of the level's main node (its parent), which a banner squeeze leaves be.
bool slidIn(const engine::Node* panel) {
  if (!panel || !panel->isVisibleInTree()) return false;
  engine::Vec2 c = panel->boundingBox().center();
  return c.x >= 0 && c.x <= 640 && c.y >= 0 && c.y <= 960;
}
std::string numbered(const char* name, int n) {
  return name + std::string(" ") + std::to_string(n);
}

Steps steps(const GamePlaySceneRoomCleaning& l) {
  Steps s = {{"intro", true},
             {"dusting", l.dustingReady},
             {"spraying", l.sprayReady},
             {"painting", l.paintReady},
             {"decorating", any(l.grid.applied)},
             {"machine", l.machineButtonReady || l.machineDragActive},
             {"sewing", l.sewingReady || l.sewingCounter > 0},
             {"fabrics", l.clothButtonReady}};
  for (size_t i = 0; i < l.shelfItemReady.size(); ++i)
    s.push_back({numbered("shelf", int(i) + 1), l.shelfItemReady[i] || l.shelfItemDrag[i]});
  s.push_back({"measuring", l.measureButtonReady || l.measureActive});
  return s;
}

Steps steps(const GamePlaySceneMeasurment& l) {
  Steps s = {{"intro", true}};
  for (int k = 1; k <= l.kMeasurements; ++k)
    s.push_back({numbered("measurement", k),
                 l.tapeButtonActive[k] || l.tapeDragging[k] || l.measurePointActive[k]});
  s.push_back({"scissors", l.scissorsButtonActive || l.scissorsDragging});
  s.push_back({"chalk", l.chalkActive});
  for (int k = 1; k <= l.kCuts; ++k)
    s.push_back({numbered("cut", k), l.cutActive[k]});
  s.push_back({"dress", l.dressButtonActive || l.dressDragging});
  s.push_back({"styling", slidIn(l.dressStyling)});
  s.push_back({"necklace", l.necklaceButtonActive || l.grid.currentCategory == l.kNecklaces});
  return s;
}

Steps steps(const GamePlaySceneTruckCleaning& l) {
  return {{"intro", true},
          {"dressing the truck", any(l.grid.applied)},
          {"shop sign", l.firstToolReady || l.firstToolActive},
          {"towel", l.towelReady || l.towelActive},
          {"duster", l.dusterReady || l.dusterActive}};
}

Steps steps(const GamePlaySceneTreatment& l) {
  using T = GamePlaySceneTreatment;
  Steps s = {{"intro", true},
             {"thermometer", l.gridButtonActive},
             {"heart", l.heartButtonActive || l.heartDragging},
             {"syrup", l.syrupButtonActive || l.syrupDragging},
             {"spoon", l.spoonActive},
             {"soup", l.soupButtonActive || l.soupDragging}};
  for (T::Vegetable v : T::kVegetableChain)
    s.push_back({T::vegetableName(v), l.vegetableActive[v] || l.vegetableDragging[v]});
  s.push_back({"mixing", l.mixSpoonActive});
  s.push_back({"bowl", l.bowlActive});
  s.push_back({"towel", l.towelButtonActive || l.towelDragging});
  return s;
}

bool hasLevelEnd(const engine::Node& layer) {
  return std::any_of(layer.children().begin(), layer.children().end(),
                     [](const auto& child) { return dynamic_cast<LevelUp*>(child.get()); });
}

// A level scene says its own steps; the level end, when it has one, is the last of them.
bool describe(const engine::Node* layer, LevelStep& out) {
  auto* level = dynamic_cast<const LevelScene*>(layer);
  if (!level) return false;
  std::vector<std::string> names = level->stepNames();
  bool ended = level->hasLevelEnd() && hasLevelEnd(*level);
  if (level->hasLevelEnd()) names.push_back("level end");
  int index = ended ? static_cast<int>(names.size()) - 1 : level->stepIndex();
  index = std::clamp(index, 0, static_cast<int>(names.size()) - 1);
  out.level = level->number();
  out.steps = static_cast<int>(names.size());
  out.step = index + 1;
  out.name = names[index];
  return true;
}

template <class Level>
bool describe(const engine::Node* layer, int number, LevelStep& out, bool ends = true) {
  auto* level = dynamic_cast<const Level*>(layer);
  if (!level) return false;
  Steps s = steps(*level);
  if (ends) s.push_back({"level end", hasLevelEnd(*level)});
  out.level = number;
  out.steps = static_cast<int>(s.size());
  for (int i = out.steps; i >= 1; --i) {
    if (!s[i - 1].second) continue;
    out.step = i;
    out.name = s[i - 1].first;
    break;
  }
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
    default:
      return nullptr;
  }
}

LevelStep levelStep(const engine::Scene* scene) {
  LevelStep out;
  if (!scene) return out;
  for (const auto& child : scene->children()) {
    const engine::Node* layer = child.get();
    if (describe(layer, out) || describe<GamePlaySceneRoomCleaning>(layer, 1, out) ||
        describe<GamePlaySceneMeasurment>(layer, 2, out) ||
        describe<GamePlaySceneTruckCleaning>(layer, 5, out) ||
        describe<GamePlaySceneTreatment>(layer, 6, out))
      break;
  }
  return out;
}
