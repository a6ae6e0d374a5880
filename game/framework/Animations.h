#pragma once
// The touch switch, the scene switch and the node shake that every screen shares.
#include "engine/scene.h"
#include "game/framework/loadBanner.h"

class Animations : public loadBanner {
 public:
  // Creating any screen or popup re-enables touches.
  Animations();

  void enableSceneTouch();
  void disableSceneTouch();
  bool isSceneTouchEnable();

  // Every scene change of the game: a 0.5 s fade through black.
  void runScene(engine::Scene* scene);

  // Moves the node by (dx, dy) and back, each over `duration`, forever (until its actions stop).
  void shakeNode(engine::Node* node, float dx, float dy, float duration);
};
