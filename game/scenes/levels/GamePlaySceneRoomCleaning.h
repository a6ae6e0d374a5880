#pragma once
// Level 1: the atelier's back room. The player dusts five dirt spots, sprays the two window spots
// and paints the wall, decorates the room from the item grid, and then works in the sewing
// corner: places the machine, sews the curtain, picks curtain and dress fabrics, fills the shelf
// in order and measures the client, which ends the level.
//
// The level is at one step at a time (step()); each step's flags below say what its branches may
// do within it (its button can be taken, its tool is in the finger). The sewing corner's half
// lives in GamePlaySceneRoomCleaningSewing.cpp.
#include <array>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/particles.h"
#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"
#include "game/scenes/levels/WipeZones.h"

class GamePlaySceneRoomCleaning : public LevelScene {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneRoomCleaning> create();
  GamePlaySceneRoomCleaning() : LevelScene(1) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);

  // The steps in the order of play; the six shelf objects are a row each (Shelf1 + i for object
  // i), as they are placed one by one. Decorating opens with the first item on the walls.
  enum class Step {
    Intro,
    Dusting,
    Spraying,
    Painting,
    Decorating,
    Machine,
    Sewing,
    Fabrics,
    Shelf1,
    Shelf2,
    Shelf3,
    Shelf4,
    Shelf5,
    Shelf6,
    Measuring
  };
  Step step() const { return step_; }
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override { return static_cast<int>(step_); }
  // The step opens: its button's flag is set and the touch handlers take its branch. A step once
  // passed does not come back.
  void open(Step step);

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

  ItemGrid grid;
  std::string chosenTexturePath;
  WipeZones dustingSpots, spraySpots;
  engine::Timeline* popupTimeline = nullptr;    // on "Girl": the client and her speech bubble
  engine::Timeline* girlTimeline = nullptr;     // on "Girl" -> "girl": her body
  engine::Timeline* machineTimeline = nullptr;  // on "StichingMachine"

  struct CleaningTool;

 protected:
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  // Content and the intro.
  void buildContent();
  void buildSpots();
  void buildGrid();
  void intro();
  // The client's moves, shared by the intro and the hand-over to the sewing corner.
  void clientComes();
  void clientSays(const char* voice);
  void clientHushes();
  void clientLeaves();
  void panelIn(const char* animation);  // a panel slides in with the open sound
  engine::Node* node(const char* name) const { return skeleton.find({name}); }
  engine::ParticleSystem* effect(const std::string& name) const;
  void burstEffect(const std::string& name);  // shows the effect node and restarts it
  void play(const char* animation, bool loop = false);
  static void setShown(engine::Node* node, bool shown) {
    if (node) node->setVisible(shown);
  }
  // Takes a tool (or shelf object) into the finger from its resting place, and runs the delayed
  // part of a release.
  void pickUp(engine::Node* tool, engine::Vec2 rest);
  void afterRelease(LevelSkeleton::Cues script);

  // Cleaning and decorating: the three cleaning tools are rows of one table (.cpp), each taken,
  // moved, finished and let go by the same functions.
  const CleaningTool* cleaningTool() const;  // the current step's, or null
  void openTool(const CleaningTool& row);
  void takeTool(const CleaningTool& row);
  void cleaningMove(const CleaningTool& row, const engine::Touch& touch);
  void rubbedClean(const CleaningTool& row);
  void paintComplete();
  void letGoTool(const CleaningTool& row);
  bool gridTouch(const engine::Touch& touch);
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
  int shelfIndex() const;  // the shelf object of the current step, or -1
  void pressCloth();
  void sewingRelease();
  void shake(engine::Node* object);
  engine::Node* shelfObject(int i) const { return node(std::to_string(i).c_str()); }

  DragTool carried_;  // the tool or shelf object under the finger
  Step step_ = Step::Intro;
  // The delayed part of the last early release; a new pick-up cancels it so that it cannot hide
  // or shake the tool the finger has just taken again.
  engine::RefPtr<engine::Action> pendingReturn_;
};
