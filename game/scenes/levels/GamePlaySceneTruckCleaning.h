#pragma once
// Level 5: the atelier's delivery truck. The client explains the job in two speech bubbles and the
// truck drives in; the player dresses it from the picker (tyres, lights, body), confirms with
// "tick", puts the shop sign on its roof, wipes three muddy spots with the towel and dusts three
// more with the duster. Then the client comes back and the level-end popup opens.
#include <string>

#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"
#include "game/scenes/levels/WipeZones.h"

class GamePlaySceneTruckCleaning : public LevelScene {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneTruckCleaning> create();
  GamePlaySceneTruckCleaning() : LevelScene(5) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);

  // The intro; the dressing once a first item is on the truck; then one step per tool, opened
  // when its button starts blinking.
  enum class Step { Intro, Dressing, ShopSign, Towel, Duster };
  Step step() const { return step_; }
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override { return static_cast<int>(step_); }

  // A tool of the tools panel: its button, the piece the finger carries, and where that piece
  // rests (a released tool goes back there).
  struct Tool {
    engine::Node* button = nullptr;
    engine::Node* carried = nullptr;
    engine::Vec2 rest;
  };

  ItemGrid grid;
  std::string chosenTexturePath;
  engine::Timeline* popupTimeline = nullptr;  // the client and her speech bubble
  engine::Timeline* girlTimeline = nullptr;   // the client's body

  // Within a tool's step: its button can be taken (ready) and the tool is in the finger (active).
  int rubCounter = 0;
  bool tickReady = true;
  bool firstToolReady = false;
  bool firstToolActive = false;
  bool towelReady = false;
  bool towelActive = false;
  bool dusterReady = false;
  bool dusterActive = false;

  engine::Node* tick = nullptr;
  Tool firstTool, towel, duster;
  engine::Node* firstToolRect = nullptr;    // where the first tool goes
  engine::Node* firstToolPlaced = nullptr;  // the piece as it stands once placed
  WipeZones towelZones, dusterZones;

  struct ToolStep;

 protected:
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  void buildContent();
  void buildGrid();
  WipeZones zonesOf(std::initializer_list<const char*> zones, int firstSpot, int firstPart,
                    int firstMarker) const;
  void intro();
  void say(const char* voice);
  void hush();
  void bringIn(engine::Timeline* timeline, const char* animation);

  bool gridTouch(engine::Vec2 world);
  void tabTapped(int tab);
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);

  void tickTapped();
  bool canPick(const Tool& tool) const;
  void openStep(const ToolStep& row);
  void pick(const ToolStep& row);
  void placeFirstTool();
  void rubbedClean(const ToolStep& row);
  LevelSkeleton::Cues closing();
  void letGo(const ToolStep& row);

  void playMain(const char* animation, bool loop = false);
  void pauseMain();

  Step step_ = Step::Intro;
  DragTool drag_;  // the tool under the finger
};
