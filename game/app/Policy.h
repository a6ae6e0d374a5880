#pragma once
// The start-up gate: the first scene. It shows nothing, writes the launch values and hands over to
// the splash 0.4 s after it is on screen.
#include "game/framework/loadAd.h"

class Policy : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<Policy> create();
  bool init() override;
  void onEnterTransitionDidFinish() override;
};
