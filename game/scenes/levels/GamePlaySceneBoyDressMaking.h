#pragma once
// Level 4: a suit for a boy. The cloth goes into the stitching machine, the machine is held while
// it sews, four loose threads are cut off, and the boy is dressed from three pickers (a tie of four
// parts, a coat, shoes) before the level ends.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/particles.h"
#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"

class GamePlaySceneBoyDressMaking : public LevelScene {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneBoyDressMaking> create();
  GamePlaySceneBoyDressMaking() : LevelScene(4) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;
  // Home is tested by itself: a capture tap, unlike home, goes on to the steps below it.
  bool onTouchBegan(const engine::Touch& touch) override;

  // Refresh, after-pick and fly-in of the coat, shoes (1) and tie (2) pickers.
  void gridFun() { coatGrid.gridFun(); }
  void gridFun1() { shoesGrid.gridFun(); }
  void gridFun2() { tieGrid.gridFun(); }
  void gridFunOut() {}
  void gridFunOut1() {}
  void gridFunOut2() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);
  void updateTexture1(int category, const std::string& texturePath, engine::Sprite* source,
                      engine::Sprite* target, int itemIndex);
  void updateTexture2(int category, const std::string& texturePath, engine::Sprite* source,
                      engine::Sprite* target, int itemIndex);

  // The steps in the order of play; the four threads are a row each, Thread1 + (n - 1) for
  // cutter n. Each opens when its button or tool can be taken.
  enum class Step { Intro, Cloth, Machine, Thread1, Thread2, Thread3, Thread4, Tie, Coat, Shoes };
  Step step() const { return step_; }
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override { return static_cast<int>(step_); }
  // A picker's step: its button opens the picker, its tick closes it and opens the next.
  struct PickerStep;

  // In this order; the coat grid is the level's main picker.
  ItemGrid coatGrid, shoesGrid, tieGrid;
  std::string chosenTexturePath, chosenTexturePath1, chosenTexturePath2;

  // The main timeline plays only "GridComees"; every step animation plays on stepTimeline, a
  // second timeline of the same node file.
  engine::Timeline* stepTimeline = nullptr;
  engine::Timeline* popupTimeline = nullptr;
  engine::Timeline* girlTimeline = nullptr;
  engine::Timeline* boyTimeline = nullptr;
  engine::Timeline* machineTimeline = nullptr;
  engine::Timeline* curtainTimeline = nullptr;

  // The step chain. Cutter flags are indexed by cutter number - 1.
  bool clothStepActive = false;
  bool clothDragging = false;
  bool machineStepActive = false;
  int32_t machineHoldCount = 0;  // presses on the machine's cloth; 2 once it has sewn its time
  std::array<bool, 4> cutterStepActive{};
  std::array<bool, 4> cutterDragging{};
  bool tieButtonActive = false;
  bool tieTickActive = true;
  bool coatButtonActive = false;
  bool shoesButtonActive = false;
  bool coatTickActive = false;
  bool shoesTickActive = false;

 protected:
  void entered() override;
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  enum class Picker { Coat, Shoes, Tie };

  void findContent();
  void buildGrids();
  void openStep(Step next);
  // The cutter of a thread step, 1..4, or 0 outside them.
  int cutter() const;
  void playStep(const std::string& animation, bool loop = false);

  // Touch-down branches, in the order the handler tests them.
  void stepTouch(engine::Vec2 world);
  void pickUpCloth();
  void pressMachine();
  void pickUpCutter(int n);
  // The picker's tabs, arrows and thumbnails; true when the touch's handling ends there.
  bool pickerTouch(Picker picker, engine::Vec2 world);
  // The three picker steps in the order the touch tests them: tie, coat, shoes.
  static const std::array<PickerStep, 3>& pickerSteps();
  void openPicker(const PickerStep& row);
  void closePicker(const PickerStep& row);

  // Moves and releases.
  void clothOnRect();
  void cutThread(int n);
  void returnCloth();
  void releaseMachine();
  void returnCutter(int n);

  ItemGrid& grid(Picker picker);
  void arriveCoat(int category, const std::string& texturePath, engine::Sprite* target, int item);
  void arriveShoes(int category, const std::string& texturePath, engine::Sprite* target, int item);
  void arriveTiePart(int category, const std::string& texturePath, engine::Sprite* target);
  void playDressingVoice();

  // Nodes of the level's tree (not owned).
  engine::Node* btn0 = nullptr;
  engine::Node* btn1 = nullptr;
  engine::Node* btn2 = nullptr;
  engine::Node* btn3 = nullptr;
  engine::Node* btn4 = nullptr;
  engine::Node* cloth = nullptr;
  engine::Node* clothRect = nullptr;
  engine::Node* machine = nullptr;
  engine::Node* machineCloth = nullptr;
  engine::Node* pin = nullptr;
  engine::Node* pent = nullptr;
  engine::Node* tick1 = nullptr;
  engine::Node* coatTick = nullptr;
  engine::Node* shoesTick = nullptr;
  engine::Node* legSprite = nullptr;
  std::array<engine::Node*, 4> cutters{};
  std::array<engine::Node*, 4> cutterRects{};
  std::array<engine::Node*, 4> threads{};
  std::array<engine::ParticleSystem*, 5> sparkles{};  // part1 .. part5
  DragTool clothDrag, cutterDrag;
  Step step_ = Step::Intro;
};
