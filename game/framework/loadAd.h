#pragma once
// The base of every scene: the interstitial request that each level sends when it enters.
#include "engine/menu.h"
#include "game/framework/Animations.h"
#include "game/framework/Music.h"

class loadAd : public Animations, public Music {
 public:
  // Remembers both and asks the platform side for an interstitial; no answer is expected.
  void loadInterAd(engine::Layer* layer, engine::Menu* menu);

  engine::Layer* adLayer = nullptr;  // not owned
  engine::Menu* adMenu = nullptr;    // not owned
};
