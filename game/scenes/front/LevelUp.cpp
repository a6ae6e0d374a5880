#include "game/scenes/front/LevelUp.h"

#include <initializer_list>

#include "engine/actions.h"
#include "engine/log.h"
#include "engine/nodefile.h"
#include "game/scenes/front/GamePlaySceneSelection.h"
#include "game/scenes/levels/Levels.h"

namespace {
const char* const kPopupFile = "levelUp.csb";
const char* const kSelectionSound = "sounds/selection.mp3";
// Long enough for "ani1" to bring the buttons in before they answer.
constexpr float kReadySeconds = 1.67f;
constexpr int kFirstLevel = 1, kLastLevel = 7;

// The node at the end of the path of child names below root, or null (logged) if any is missing.
engine::Node* childAt(engine::Node* root, std::initializer_list<const char*> path) {
  engine::Node* node = root;
  for (const char* name : path) {
    node = node ? node->childByName(name) : nullptr;
  }
  if (!node)
    engine::log("levelUp: %s lacks a node on the path ending in %s", kPopupFile, *(path.end() - 1));
  return node;
}

// Whether the world point falls in the button's box, tested in the space of its panel.
bool hits(const engine::Node* button, const engine::Node* panel, engine::Vec2 world) {
  return button && panel && button->boundingBox().contains(panel->toNodeSpace(world));
}
}  // namespace

engine::RefPtr<LevelUp> LevelUp::createLevelUp(engine::Menu* menu, engine::Layer* layer,
                                               int level) {
  return create(menu, layer, level);
}

engine::RefPtr<LevelUp> LevelUp::create(engine::Menu* menu, engine::Layer* layer, int level) {
  return engine::createInit<LevelUp>(menu, layer, level);
}

bool LevelUp::init(engine::Menu*, engine::Layer* layer, int level) {
  if (!Animations::init()) return false;
  parentLayer = layer;
  levelNumber = level;
  addTouchListener();
  ready = false;
  if (!loadPopup()) return false;
  findButtons();
  return true;
}

void LevelUp::addTouchListener() {
  listener_ = engine::TouchListener::create();
  listener_->swallow = true;
  listener_->onBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
  // Tied to the popup, which lies over the level's layer, so it is asked before the level.
  engine::EventDispatcher::instance().addWithSceneGraphPriority(listener_.get(), this);
}

bool LevelUp::loadPopup() {
  engine::RefPtr<engine::Node> root = engine::loadNode(kPopupFile);
  engine::RefPtr<engine::Timeline> timeline = engine::loadTimeline(kPopupFile);
  if (!root || !timeline) return false;  // the loaders have logged why
  root->runAction(timeline);
  root->setPosition(0, 0);
  addChild(root);
  popupRoot = root.get();
  popupTimeline = timeline.get();
  return true;
}

void LevelUp::findButtons() {
  bg_ = childAt(popupRoot, {"black", "bg"});
  gameDone_ = childAt(popupRoot, {"black", "gameDone"});
  homeButton = childAt(popupRoot, {"black", "bg", "home"});
  replayButton = childAt(popupRoot, {"black", "bg", "replay"});
  secondHomeButton = childAt(popupRoot, {"black", "gameDone", "home"});
  refreshButton = childAt(popupRoot, {"black", "gameDone", "refresh"});
}

void LevelUp::showLevelEnd() {
  playEffect("sounds/completion.mp3");
  runAction(
      engine::sequence({engine::call([this] { popupTimeline->play("ani1", false); }),
                        engine::delay(kReadySeconds), engine::call([this] { ready = true; })}));
}

bool LevelUp::onTouchBegan(const engine::Touch& touch) {
  if (!ready) return false;
  stopAllEffect();
  playEffect(kSelectionSound);
  engine::Vec2 at = touch.location;
  if (hits(homeButton, bg_, at)) goToHub();  // and the buttons below are still tested
  if (hits(replayButton, bg_, at)) {
    replay();
  } else if (hits(refreshButton, gameDone_, at)) {
    replay();
  } else if (hits(secondHomeButton, gameDone_, at)) {
    goToHub();
  }
  return false;
}

void LevelUp::goToHub() {
  engine::EventDispatcher::instance().removeAllListeners();
  runScene(GamePlaySceneSelection::createScene().get());
}

void LevelUp::replay() {
  engine::EventDispatcher::instance().removeAllListeners();
  runSceneNumber(levelNumber);
}

void LevelUp::runSceneNumber(int n) {
  if (n < kFirstLevel || n > kLastLevel) return;
  if (engine::RefPtr<engine::Scene> scene = createLevelScene(n)) runScene(scene.get());
}
