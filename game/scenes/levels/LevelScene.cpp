/*
 * Wraps the level's own hooks in the shared skeleton work, so that a level supplies only what
 * differs. A new touch passes the gate, then the chrome, then the level; moves and releases reach
 * the skeleton first.
 */
#include "game/scenes/levels/LevelScene.h"

#include <utility>

bool LevelScene::initLevel(LevelSkeleton::Setup setup) {
  if (!loadAd::init()) return false;
  // Wired before create, which copies the setup; the call is virtual, so a level's override
  // receives the result.
  setup.screenShotDone = [this](bool ok, const std::string& path) { onScreenShot2(ok, path); };
  return skeleton.create(setup);
}

void LevelScene::onEnter() {
  skeleton.enter();
  entered();
  loadAd::onEnter();
}

bool LevelScene::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  if (skeleton.chromeTouch(touch)) return false;
  return touchBegan(touch);
}

void LevelScene::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  touchMoved(touch);
}

void LevelScene::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  touchEnded();
}

void LevelScene::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

void LevelScene::onScreenShot2(bool succeeded, const std::string& path) {
  skeleton.onScreenShot2(succeeded, path);
}
