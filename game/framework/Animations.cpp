/*
 * Holds the touch switch in the settings store, not in a member, so every object of this class
 * reads and changes the same flag.
 */
#include "game/framework/Animations.h"

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"

Animations::Animations() {
  enableSceneTouch();
}

void Animations::enableSceneTouch() {
  engine::Settings::instance().setBool(keys::touchState, true);
}

void Animations::disableSceneTouch() {
  engine::Settings::instance().setBool(keys::touchState, false);
}

bool Animations::isSceneTouchEnable() {
  // A store without the key counts as touches enabled.
  return engine::Settings::instance().getBool(keys::touchState, true);
}

void Animations::runScene(engine::Scene* scene) {
  engine::Director::instance().replaceScene(scene);
}

void Animations::shakeNode(engine::Node* node, float dx, float dy, float duration) {
  if (!node) return;
  // The second move undoes the first, so the node is back at its start after each 2 * duration and
  // does not drift.
  node->runAction(engine::repeatForever(engine::sequence(
      {engine::moveBy(duration, {dx, dy}), engine::moveBy(duration, {-dx, -dy})})));
}
