#pragma once
// The splash: the title picture with a loading label for three seconds, then the main menu.
#include "engine/sprite.h"
#include "game/framework/loadAd.h"

class Splash : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<Splash> create();
  bool init() override;

  float loadingX = 0, loadingY = 0;      // the loading label's position
  float centreX = 0, centreY = 0;        // the screen centre
  engine::Sprite* background = nullptr;  // not owned
};
