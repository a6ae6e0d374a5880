#pragma once
// Level 5: the atelier's delivery truck. The client explains the job in two speech bubbles and the
// truck drives in; the player dresses it from the picker (tyres, lights, body), confirms with
// "tick", puts the shop sign on its roof, wipes three muddy spots with the towel and dusts three
// more with the duster. Then the client comes back and the level-end popup opens.
#include <string>

#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelSkeleton.h"
#include "game/scenes/levels/WipeZones.h"

class GamePlaySceneTruckCleaning : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneTruckCleaning> create();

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

  // A tool of the tools panel: its button, the piece the finger carries, and where that piece
  // rests (a released tool goes back there).
  struct Tool {
    engine::Node* button = nullptr;
    engine::Node* carried = nullptr;
    engine::Vec2 rest;
  };

  LevelSkeleton skeleton{*this};
  ItemGrid grid;
  std::string chosenTexturePath;
  engine::Timeline* popupTimeline = nullptr;  // the client and her speech bubble
  engine::Timeline* girlTimeline = nullptr;   // the client's body

  // The step machine.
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

 private:
  void buildContent();
  void buildGrid();
  WipeZones zonesOf(std::initializer_list<const char*> zones, int firstSpot, int firstPart,
                    int firstMarker) const;
  void intro();

  bool gridTouch(engine::Vec2 world);
  void tabTapped(int tab);
  void pick(engine::Sprite* thumbnail);
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);

  void tickTapped();
  bool canPick(const Tool& tool) const;
  void pickFirstTool();
  void pickTowel();
  void pickDuster();
  void carry(Tool& tool, engine::Vec2 world);
  void placeFirstTool();
  void towelDone();
  void dusterDone();
  void letGo(Tool& tool, float back, const char* blink, bool blinkFirst);

  void playMain(const char* animation, bool loop = false);
  void pauseMain();
};
