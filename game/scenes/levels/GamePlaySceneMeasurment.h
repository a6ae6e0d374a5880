#pragma once
// Level 2: the client is measured five times with the tape, her cloth is marked with chalk and
// cut in four strokes, a dress is styled from four categories on the styling panel and a
// necklace is picked; the styled dress then appears on her and the level ends.
//
// GamePlaySceneMeasurment.cpp builds the content, the two item lists and the styling's transfer
// to the client; GamePlaySceneMeasurmentSteps.cpp holds the intro and the step machine.
#include <array>
#include <functional>
#include <string>

#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelSkeleton.h"
#include "game/scenes/levels/Tools.h"

class GamePlaySceneMeasurment : public loadAd {
 public:
  static constexpr int kLevel = 2;
  static constexpr int kMeasurements = 5;
  static constexpr int kCuts = 4;
  static constexpr int kNecklaces = 4;  // the category of the necklace list "grid1"

  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneMeasurment> create();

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
  // The styling panel's choices, as stored, put on the client (a stored 0 is no choice).
  void transferStyling();

  LevelSkeleton skeleton{*this};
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

 private:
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
  bool tabTouch(engine::Vec2 world);
  void thumbnailTouch(engine::Vec2 world);
  bool necklaceButtonTouch(engine::Vec2 world);
  bool necklaceArrowTouch(engine::Vec2 world);
  void necklaceDoneTouch(engine::Vec2 world);
  void stylingDoneTouch(engine::Vec2 world);
  void measurementTouch(int k, engine::Vec2 world);
  void scissorsButtonTouch(engine::Vec2 world);
  void chalkTouch(engine::Vec2 world);
  void cutTouch(int k, engine::Vec2 world);
  void clothCut();
  void dressButtonTouch(engine::Vec2 world);
  void measure(int k);
  void measured(int k);
  void tapeMoved(int k, engine::Vec2 world);
  void scissorsMoved(engine::Vec2 world);
  void dressMoved(engine::Vec2 world);
  // The tool's button was tapped: the tool is shown at home, ready to follow the finger.
  void handOut(DragTool& tool, const char* toolName, engine::Vec2 home, const char* buttonName,
               const char* hintName, const char* sound);
  // A tool let go short of "rect1": it goes home and its button comes back.
  void sendHome(DragTool& tool, const char* buttonName, const char* hintName);
  // Runs `fn` on the layer `seconds` from now (dropped by home with the layer's actions).
  void after(float seconds, std::function<void()> fn);
  void play(engine::Timeline* timeline, const std::string& animation, bool loop = false);
  void show(const char* name, bool shown);
  void burstExplosion();
};
