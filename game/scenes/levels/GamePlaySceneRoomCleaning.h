#pragma once
// Level 1: the atelier's back room. The player dusts five dirt spots, sprays the two window spots
// and paints the wall, decorates the room from the item grid, and then works in the sewing
// corner: places the machine, sews the curtain, picks curtain and dress fabrics, fills the shelf
// in order and measures the client, which ends the level.
//
// Progress is a forward chain of the flags below: one flag opens each touch branch and the step's
// closing callback opens the next. The sewing corner's half lives in
// GamePlaySceneRoomCleaningSewing.cpp.
#include <array>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/particles.h"
#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelSkeleton.h"
#include "game/scenes/levels/Tools.h"

class GamePlaySceneRoomCleaning : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneRoomCleaning> create();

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

  // A dirt spot with the effects it shows while rubbed and when clean, and the hint hand's child
  // that points at it.
  struct Spot {
    engine::Node* spot = nullptr;
    engine::ParticleSystem* rubbing = nullptr;
    engine::ParticleSystem* clean = nullptr;
    engine::Node* hintChild = nullptr;
  };

  // Cleaning and decorating.
  int rubCounter = 0;
  bool dustingReady = false, dustingActive = false;
  bool sprayReady = false, sprayActive = false;
  bool paintReady = false, paintActive = false;
  bool tickReady = true;
  // The sewing corner.
  bool machineButtonReady = false, machineDragActive = false;
  bool sewingReady = false;
  int sewingCounter = 0;  // 1 while the cloth is held, 2 once the sewing time has run
  bool clothButtonReady = false, shelfButtonReady = false;
  std::array<bool, 6> shelfItemReady{}, shelfItemDrag{};
  bool measureButtonReady = false, measureActive = false;

  LevelSkeleton skeleton{*this};
  ItemGrid grid;
  std::string chosenTexturePath;
  std::vector<Spot> dustingSpots, spraySpots;
  engine::Timeline* popupTimeline = nullptr;    // on "Girl": the client and her speech bubble
  engine::Timeline* girlTimeline = nullptr;     // on "Girl" -> "girl": her body
  engine::Timeline* machineTimeline = nullptr;  // on "StichingMachine"

 private:
  // Content and the intro.
  void buildContent();
  void buildSpots();
  void buildGrid();
  void intro();
  engine::Node* node(const char* name) const { return skeleton.find({name}); }
  engine::ParticleSystem* effect(const std::string& name) const;
  void burstEffect(const std::string& name);  // shows the effect node and restarts it
  void play(const char* animation, bool loop = false);
  void sound(const char* file);  // stops every effect first, so it cuts the one before
  static void setShown(engine::Node* node, bool shown) {
    if (node) node->setVisible(shown);
  }
  // Takes a tool (or shelf object) into the finger from its resting place, and runs the delayed
  // part of a release.
  void pickUp(engine::Node* tool, engine::Vec2 rest);
  void afterRelease(engine::FinitePtr steps);

  // Cleaning and decorating: touch-down branches, moves, completions and releases.
  void cleaningTouch(const engine::Touch& touch);
  bool gridTouch(const engine::Touch& touch);
  void cleaningMove(const engine::Touch& touch);
  bool rub(std::vector<Spot>& spots, engine::Node* tool, const char* rubSound,
           engine::Node* shownOnTouch);
  void dustingComplete();
  void sprayComplete();
  void paintComplete();
  void cleaningRelease();
  void decorationHandOver();
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);

  // The sewing corner.
  void cornerTouch(const engine::Touch& touch);
  void fabricTouch(const engine::Touch& touch);
  void cornerMove(const engine::Touch& touch);
  void machinePlaced();
  void shelfObjectPlaced(int i);
  void measured();
  void cornerRelease();
  void pressCloth();
  void sewingRelease();
  void shake(engine::Node* object);
  engine::Node* shelfObject(int i) const { return node(std::to_string(i).c_str()); }

  DragTool carried_;  // the tool or shelf object under the finger
  // The delayed part of the last early release; a new pick-up cancels it so that it cannot hide
  // or shake the tool the finger has just taken again.
  engine::RefPtr<engine::Action> pendingReturn_;
};
