#pragma once
// Level 7: a free dress-up of a cat from five categories; every item that arrives makes the cat
// react. No tool steps and no ending: the player leaves with the home button.
#include <string>

#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"

class GamePlaySceneCat : public LevelScene {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneCat> create();
  GamePlaySceneCat() : LevelScene(7) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);

  // The intro, then the free dressing once the tabs have come in.
  enum class Step { Intro, Dressing };
  Step step() const { return step_; }
  // After the intro and "dressing", one step more for each category dressed.
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override;
  bool hasLevelEnd() const override { return false; }

  ItemGrid grid;
  std::string chosenTexturePath;
  engine::Timeline* popupTimeline = nullptr;
  engine::Timeline* girlTimeline = nullptr;
  engine::Timeline* catTimeline = nullptr;

 protected:
  bool touchBegan(const engine::Touch& touch) override;

 private:
  void buildContent();
  void buildGrid();
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);

  Step step_ = Step::Intro;
};
