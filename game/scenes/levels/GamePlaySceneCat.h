#pragma once
// Level 7: a free dress-up of a cat from five categories; every item that arrives makes the cat
// react. No tool steps and no ending: the player leaves with the home button.
#include <string>

#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelSkeleton.h"

class GamePlaySceneCat : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneCat> create();

  bool init() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  bool onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchCancelled(const engine::Touch& touch) override;
  void onAcceleration(const engine::Acceleration&) override {}

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);
  void onScreenShot2(bool succeeded, const std::string& path);

  LevelSkeleton skeleton{*this};
  ItemGrid grid;
  std::string chosenTexturePath;
  engine::Timeline* popupTimeline = nullptr;
  engine::Timeline* girlTimeline = nullptr;
  engine::Timeline* catTimeline = nullptr;

 private:
  void buildContent();
  void buildGrid();
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);
};
