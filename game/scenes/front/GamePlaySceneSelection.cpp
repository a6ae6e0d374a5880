#include "game/scenes/front/GamePlaySceneSelection.h"

#include <string>

#include "engine/nodefile.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/MainMenu.h"
#include "game/scenes/levels/Levels.h"

namespace {
const char* const kHubFile = "selection.csb";
const char* const kSelectionSound = "sounds/selection.mp3";
const engine::Vec2 kHomeAt{33, 886};
const engine::Vec2 kSoundAt{33, 827};
const engine::Vec2 kCentre{320, 480};
// Levels up to this one leave with the selection sound and stop the hub's actions; the later
// ones switch without either.
constexpr int kLastLevelWithSound = 3;

void removeListenersOfTree(engine::Node* node) {
  engine::EventDispatcher::instance().removeListenersFor(node);
  for (const auto& child : node->children())
    removeListenersOfTree(child.get());
}
}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneSelection::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneSelection> GamePlaySceneSelection::create() {
  return engine::createInit<GamePlaySceneSelection>();
}

bool GamePlaySceneSelection::init() {
  if (!loadAd::init()) return false;
  engine::TextureCache::instance().clear();
  addTouchListener();
  addBannerBackdrop();
  touchParticle = engine::ParticleSystem::create("particles/click_1.plist");
  dragParticle = engine::ParticleSystem::create("particles/moveParticle.plist");
  if (!loadHub()) return false;
  homeButton = engine::Sprite::create("home.png");
  return true;
}

void GamePlaySceneSelection::addTouchListener() {
  listener_ = routeTouches(true);
}

void GamePlaySceneSelection::addBannerBackdrop() {
  bannerBackdrop = loadBanner::addBannerBackdrop();
}

bool GamePlaySceneSelection::loadHub() {
  hubRoot = engine::loadNode(kHubFile);
  engine::RefPtr<engine::Timeline> timeline = engine::loadTimeline(kHubFile);
  if (!hubRoot || !timeline) return false;  // the loaders have logged why
  hubRoot->runAction(timeline);
  hubTimeline = timeline.get();
  return true;
}

void GamePlaySceneSelection::onEnter() {
  homeButton->setPosition(kHomeAt);
  addChild(homeButton, 1);
  addSoundButton(kSoundAt, this);
  for (engine::ParticleSystem* particle : {touchParticle.get(), dragParticle.get()}) {
    if (!particle) continue;
    particle->setPosition(kCentre);
    addChild(engine::RefPtr<engine::Node>(particle), 6);
    particle->stopSystem();
  }
  addChild(hubRoot, 0);
  setSceneScale(this);
  loadAd::onEnter();
}

void GamePlaySceneSelection::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  hubTimeline->play("ani1", true);
}

bool GamePlaySceneSelection::touchesBlocked() {
  return !isSceneTouchEnable() ||
         engine::Settings::instance().getBool(keys::touchStateParentScene, false);
}

bool GamePlaySceneSelection::onTouchBegan(const engine::Touch& touch) {
  if (touchesBlocked()) return false;
  engine::Vec2 point = toNodeSpace(touch.location);
  restartParticlesAt(point);
  if (homeButton->boundingBox().contains(point)) {
    goHome();
  } else if (int level = levelAt(point)) {
    openLevel(level);
  }
  return true;
}

void GamePlaySceneSelection::onTouchMoved(const engine::Touch& touch) {
  if (dragParticle) dragParticle->setPosition(toNodeSpace(touch.location));
}

void GamePlaySceneSelection::onTouchEnded(const engine::Touch&) {
  if (dragParticle) dragParticle->stopSystem();
}

void GamePlaySceneSelection::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
}

int GamePlaySceneSelection::levelAt(engine::Vec2 point) const {
  // The areas' boxes are in the hub root's space.
  engine::Vec2 inRoot = hubRoot->nodeToParent().inverse().apply(point);
  for (int level = 1; level <= kLevelCount; ++level) {
    engine::Node* area = hubRoot->childByName("rect" + std::to_string(level));
    if (area && area->boundingBox().contains(inRoot)) return level;
  }
  return 0;
}

void GamePlaySceneSelection::restartParticlesAt(engine::Vec2 point) {
  for (engine::ParticleSystem* particle : {touchParticle.get(), dragParticle.get()}) {
    if (!particle) continue;
    particle->setPosition(point);
    particle->resetSystem();
  }
}

void GamePlaySceneSelection::goHome() {
  removeSceneListeners();
  stopAllActions();
  stopAllEffect();
  playEffect(kSelectionSound);
  runScene(MainMenu::createScene().get());
}

void GamePlaySceneSelection::openLevel(int level) {
  // A level that is not built yet gives no scene. Its area then does nothing at all: the hub
  // keeps its listeners, actions and sounds rather than tear down for a switch that cannot come.
  engine::RefPtr<engine::Scene> scene = createLevelScene(level);
  if (!scene) return;
  removeSceneListeners();
  if (level <= kLastLevelWithSound) {
    stopAllActions();
    stopAllEffect();
    playEffect(kSelectionSound);
  }
  runScene(scene.get());
}

// Only the listeners of the hub's own tree: the level made above has already registered its
// own, and they must survive.
void GamePlaySceneSelection::removeSceneListeners() {
  engine::Node* top = this;
  while (top->parent())
    top = top->parent();
  removeListenersOfTree(top);
}
