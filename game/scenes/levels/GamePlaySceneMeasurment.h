#pragma once
// Level 2: the client is measured five times with the tape, her cloth is marked with chalk and
// cut in four strokes, a dress is styled from four categories on the styling panel and a
// necklace is picked; the styled dress then appears on her and the level ends.
//
// GamePlaySceneMeasurment.cpp builds the content, the two item lists and the styling's transfer
// to the client; GamePlaySceneMeasurmentSteps.cpp holds the intro and the step machine.
#include <array>
#include <string>
#include <vector>

#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"

class GamePlaySceneMeasurment : public LevelScene {
 public:
  static constexpr int kLevel = 2;
  static constexpr int kMeasurements = 5;
  static constexpr int kCuts = 4;
  static constexpr int kNecklaces = 4;  // the category of the necklace list "grid1"

  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneMeasurment> create();
  GamePlaySceneMeasurment() : LevelScene(kLevel) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);
  // The styling panel's choices, as stored, put on the client (a stored 0 is no choice).
  void transferStyling();

  // The steps in the order of play. The measurements and the cuts are one row each, played
  // round after round: round() says which (1 to kMeasurements, 1 to kCuts).
  enum class Step { Intro, Measurement, Scissors, Chalk, Cut, Dress, Styling, Necklace };
  Step step() const { return step_; }
  int round() const { return round_; }
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override;

  ItemGrid grid;  // categories 0-3 in "grid", the necklaces (4) moved into "grid1"
  std::string chosenTexturePath;

  // Step flags; the per-measurement and per-cut ones are indexed by k from 1 ([0] unused).
  std::array<bool, kMeasurements + 1> tapeButtonActive{}, tapeDragging{}, measurePointActive{};
  bool scissorsButtonActive = false, scissorsDragging = false;
  bool chalkActive = false;
  std::array<bool, kCuts + 1> cutActive{};
  bool dressButtonActive = false, dressDragging = false;
  bool necklaceButtonActive = false;

  engine::Timeline* stepTimeline = nullptr;  // the main timeline
  engine::Timeline* girl1Timeline = nullptr;
  engine::Timeline* girl2Timeline = nullptr;
  engine::Timeline* curtain1Timeline = nullptr;
  engine::Timeline* curtain2Timeline = nullptr;
  engine::Timeline* dressDesignTimeline = nullptr;
  engine::Timeline* indicationTimeline = nullptr;

  engine::Node* grid1 = nullptr;  // the necklace list
  engine::Node* necklaceUp = nullptr;
  engine::Node* necklaceDown = nullptr;
  engine::Node* dressStyling = nullptr;
  engine::Node* dressDesign = nullptr;
  engine::Node* client = nullptr;  // "girl2" / "mainBone"

  // The three tools the finger carries to "rect1": the tape, the scissors and the dress.
  DragTool tapeTool, scissorsTool, dressTool;

 protected:
  void entered() override;
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  // The three tools, as rows of the tool table (GamePlaySceneMeasurmentSteps.cpp).
  enum Tool { tape, scissors, dress };

  void buildContent();
  void buildGrid();
  void arrive(int category, const std::string& texturePath, engine::Sprite* target, int item,
              engine::Sprite* flying);
  // A node of the client's skeleton below "mainBone"; clientPart names one of "upperBone".
  engine::Node* clientNode(std::initializer_list<const char*> path) const;
  engine::Node* clientPart(const char* name) const;

  // Step machine (GamePlaySceneMeasurmentSteps.cpp): the touch tests in their order; those that
  // return a bool say whether the touch's handling ends there.
  void runIntro();
  void open(Step step, int round = 1);
  bool tabTouch(engine::Vec2 world);
  void thumbnailTouch(engine::Vec2 world);
  bool necklaceButtonTouch(engine::Vec2 world);
  bool necklaceArrowTouch(engine::Vec2 world);
  void necklaceDoneTouch(engine::Vec2 world);
  void stylingDoneTouch(engine::Vec2 world);
  void stepTouch(engine::Vec2 world);
  void measurementTouch(int k, engine::Vec2 world);
  void chalkTouch(engine::Vec2 world);
  void cutTouch(int k, engine::Vec2 world);
  void clothCut();
  void measure(int k);
  void measured(int k);
  void tapeMoved(int k);
  void scissorsMoved();
  void dressMoved();
  // The tool's button was tapped (if it is shown): the tool is shown at home, ready to follow the
  // finger, with `hint` shown. True when it was handed out.
  bool handOut(Tool t, const char* hint, engine::Vec2 world);
  // The tool follows the finger; true when it has reached "rect1" and was let go there (`hint`
  // hidden with it).
  bool delivered(Tool t, const char* hint, engine::Vec2 world);
  // A tool let go short of "rect1": it goes home and its button comes back.
  void sendHome(Tool t, const char* hint);
  void play(engine::Timeline* timeline, const std::string& animation, bool loop = false);
  void show(const char* name, bool shown);
  void burstExplosion();

  Step step_ = Step::Intro;
  int round_ = 1;
};
