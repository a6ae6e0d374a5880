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
std::string numbered(const char* name, int n) {
  return name + std::string(" ") + std::to_string(n);
}

Steps steps(const GamePlaySceneDressCleaning& l) {
  Steps s = {{"intro", true},
             {"make-up button", l.makeupButtonActive},
             {"make-up", any(l.makeupApplied)},
             {"soap", l.soapButtonActive || l.soapDragging}};
  for (int k = 1; k <= l.kTears; ++k)
    s.push_back({numbered("needle", k), l.needleButtonActive[k] || l.needleDragging[k]});
  s.push_back({"iron", l.ironButtonActive || l.ironDragging});
  s.push_back({"spray", l.showerActive});
  s.push_back({"press", l.ironPressActive});
  s.push_back({"upper garment", l.upperButtonActive || l.upperApplied});
  return s;
}

Steps steps(const GamePlaySceneBoyDressMaking& l) {
  Steps s = {{"intro", true},
             {"cloth", l.clothStepActive || l.clothDragging},
             {"machine", l.machineStepActive || l.machineHoldCount > 0}};
  for (size_t i = 0; i < l.cutterStepActive.size(); ++i)
    s.push_back({numbered("thread", int(i) + 1), l.cutterStepActive[i] || l.cutterDragging[i]});
  s.push_back({"tie", l.tieButtonActive || any(l.tieGrid.applied)});
  s.push_back({"coat", l.coatButtonActive || l.coatTickActive});
  s.push_back({"shoes", l.shoesButtonActive || l.shoesTickActive});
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
    if (describe(layer, out) || describe<GamePlaySceneDressCleaning>(layer, 3, out) ||
        describe<GamePlaySceneBoyDressMaking>(layer, 4, out))
      break;
  }
  return out;
}
