#pragma once
// The splash: the title picture with a loading label for three seconds, then the main menu.
#include <functional>

#include "engine/sprite.h"
#include "game/framework/loadAd.h"

class Splash : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<Splash> create();
  bool init() override;

  // The scene the splash hands over to; the main menu installs itself here.
  static std::function<engine::RefPtr<engine::Scene>()> nextScene;

  float loadingX = 0, loadingY = 0;      // the loading label's position
  float centreX = 0, centreY = 0;        // the screen centre
  engine::Sprite* background = nullptr;  // not owned
};
