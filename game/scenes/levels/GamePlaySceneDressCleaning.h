#pragma once
// Level 3: the client is made up from five make-up categories, her skirt is scrubbed with soap,
// three tears are sewn with a needle, the dress is sprayed and ironed, and an upper garment is
// picked for her; then the level-end popup. The steps open one at a time, in this order.
#include <array>
#include <string>
#include <vector>

#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"
#include "game/scenes/levels/WipeZones.h"

class GamePlaySceneDressCleaning : public LevelScene {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneDressCleaning> create();
  GamePlaySceneDressCleaning() : LevelScene(kLevel) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;

  // The make-up grid.
  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);
  // The upper-garment grid.
  void gridFun2();
  void gridFunOut2() {}
  void updateTexture2(int category, const std::string& texturePath, engine::Sprite* source,
                      engine::Sprite* target, int itemIndex);

  static constexpr int kLevel = 3;
  static constexpr int kMakeupCategories = 5;
  static constexpr int kTears = 3;

  // The steps in the order of play; the three tears are a row each, Needle1 + (k - 1) for tear k.
  // The make-up opens when its tabs come in, the others when their button or tool can be taken.
  enum class Step {
    Intro,
    MakeupButton,
    Makeup,
    Soap,
    Needle1,
    Needle2,
    Needle3,
    Iron,
    Spray,
    Press,
    Upper
  };
  Step step() const { return step_; }
  // A row of the level's tool table (defined with the steps).
  struct ToolRow;
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override { return static_cast<int>(step_); }

  ItemGrid grid;   // make-up
  ItemGrid grid2;  // upper garment
  std::string chosenTexturePath, chosenTexturePath2;

  engine::Timeline* stepTimeline = nullptr;  // the main timeline
  engine::Timeline* popupTimeline = nullptr;
  engine::Timeline* girl1Timeline = nullptr;
  engine::Timeline* girlTimeline = nullptr;
  engine::Timeline* ironTimeline = nullptr;
  engine::Timeline* indicationTimeline = nullptr;
  engine::Timeline* leftCurtainTimeline = nullptr;
  engine::Timeline* rightCurtainTimeline = nullptr;

  // Step flags, in the order the level opens them. Arrays of the tears are indexed by tear
  // k = 1..3; slot 0 is unused.
  bool makeupButtonActive = false;
  bool makeupTickActive = true;  // the make-up may be ended with nothing chosen
  bool soapButtonActive = false;
  bool soapDragging = false;
  int rubCounter = 0;
  std::array<bool, kTears + 1> needleButtonActive{};
  std::array<bool, kTears + 1> needleDragging{};
  bool ironButtonActive = false;
  bool ironDragging = false;
  bool showerActive = false;
  bool ironPressActive = false;
  bool upperButtonActive = false;
  bool upperTickActive = false;
  std::array<bool, kMakeupCategories> makeupApplied{};
  bool upperApplied = false;

  // Nodes of the level's tree (not owned).
  engine::Node* makeupButton = nullptr;  // "btn0"
  engine::Node* soapButton = nullptr;    // "btn1"
  engine::Node* needleButton = nullptr;  // "btn2"
  engine::Node* ironButton = nullptr;    // "btn3"
  engine::Node* upperButton = nullptr;   // "btn4_1", also the upper grid's tab
  engine::Node* makeupTick = nullptr;    // "tick"
  engine::Node* upperTick = nullptr;     // "gridItemsUpper" / "tick_2439"
  engine::Node* soap = nullptr;          // "btn1Soap"
  engine::Node* soapArea = nullptr;      // "rectsoap"
  engine::ParticleSystem* soapParticle = nullptr;
  std::array<engine::Node*, kTears + 1> needles{};
  std::array<engine::Node*, kTears + 1> tearAreas{};  // "thread1Rect" ...
  std::array<engine::Node*, kTears + 1> threads{};    // the client's loose threads
  engine::Node* iron = nullptr;                       // "Btn3Iron"
  engine::Node* ironArea = nullptr;                   // "btn3Rect"
  engine::Node* ironPanel = nullptr;                  // "Iron"
  engine::Node* shower = nullptr;                     // "Iron" / "shower"
  engine::Node* pressIron = nullptr;                  // "Iron" / "Iron"
  engine::Node* dust = nullptr;
  engine::Node* headcap = nullptr;
  engine::Node* headcap1 = nullptr;
  std::array<engine::ParticleSystem*, 6> parts{};  // "part1" .. "part5"; slot 0 is unused

 protected:
  void entered() override { attachCurtains(); }
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  void openStep(Step next);
  // The tear a needle step mends, 1..3, or 0 outside them.
  int tear() const;
  // Plays an animation on a timeline that may be missing.
  static void play(engine::Timeline* timeline, const std::string& animation, bool loop = false);
  // The hint hand at frame 0, paused.
  void restHint();

  void buildContent();
  void buildTools();
  void buildGrids();
  void attachCurtains();

  // Touch-down tests, each true when it ends the handling of the touch. The grids and the
  // make-up tick answer in every step; the rest only in the step they belong to.
  void openMakeup(engine::Vec2 world);
  bool makeupTouch(engine::Vec2 world);
  void makeupDone();
  void stepTouch(engine::Vec2 world);
  void spray();
  void press();
  bool upperTouch(engine::Vec2 world);

  // The soap, a needle and the iron: a row of the tool table each, handed out alike.
  void handOut(const ToolRow& row, DragTool& tool, engine::Node* node, engine::Node* button);
  void letGo(const ToolRow& row, DragTool& tool, engine::Node* node, engine::Node* button);
  void rubSoap();
  void soapFinished();
  void moveNeedle(int k, engine::Vec2 world);
  void needleSewn(int k);
  void moveIron(engine::Vec2 world);
  void letGoSoap();

  void arriveMakeup(int category, const std::string& texturePath, engine::Sprite* target, int item,
                    engine::Sprite* flying);
  void arriveUpper(const std::string& texturePath, engine::Sprite* target, engine::Sprite* flying);

  DragTool soapTool_, ironTool_;
  std::array<DragTool, kTears + 1> needleTools_;
  WipeZones soapRub_;  // the soap's area over the dust on the skirt
  Step step_ = Step::Intro;
};
