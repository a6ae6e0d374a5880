#pragma once
// Level 6: the atelier girl is ill. The player takes her temperature with a thermometer from the
// grid, listens to her heart, gives her syrup, cooks a vegetable soup and feeds it to her, and
// rubs the rash off her face with a towel; then the level-end popup opens.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/timeline.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelScene.h"
#include "game/scenes/levels/Tools.h"
#include "game/scenes/levels/WipeZones.h"

class GamePlaySceneTreatment : public LevelScene {
 public:
  // The vegetables as the flags store them; the order of play is kVegetableChain.
  enum Vegetable { califlower, carriot, ladyFinger, tomato, onion, corn, vegetableCount };
  static const Vegetable kVegetableChain[vegetableCount];
  static const char* vegetableName(int v);

  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneTreatment> create();
  GamePlaySceneTreatment() : LevelScene(6) {}

  bool init() override;
  void onEnterTransitionDidFinish() override;
  // Home is tested before the chrome acts: a photograph goes on like any other touch and is
  // claimed, where the base would stop at any chrome touch.
  bool onTouchBegan(const engine::Touch& touch) override;

  void gridFun();
  void gridFunOut() {}
  void updateTexture(int category, const std::string& texturePath, engine::Sprite* source,
                     engine::Sprite* target, int itemIndex);

  // The steps in the order of play. The six vegetables are one row, played round after round in
  // kVegetableChain's order: round() is the index in the chain.
  enum class Step { Intro, Thermometer, Heart, Syrup, Spoon, Soup, Vegetable, Mixing, Bowl, Towel };
  Step step() const { return step_; }
  int round() const { return round_; }
  std::vector<std::string> stepNames() const override;
  int stepIndex() const override;

  ItemGrid grid;
  std::string chosenTexturePath;
  engine::Timeline* girlTimeline = nullptr;  // on "girl"
  engine::Timeline* soupTimeline = nullptr;  // on "soupMaking"

  // The step machine, in the order of play.
  bool gridButtonActive = false;
  bool heartButtonActive = false, heartDragging = false;
  bool syrupButtonActive = false, syrupDragging = false;
  bool spoonActive = false;
  bool soupButtonActive = false, soupDragging = false;
  bool vegetableActive[vegetableCount] = {};
  bool vegetableDragging[vegetableCount] = {};
  bool mixSpoonActive = false;
  bool bowlActive = false;
  bool towelButtonActive = false, towelDragging = false;
  int32_t rubCount = 0;  // towel moves over "rect", for the towel sound only

  // The tools of the main node that the finger carries to "rect".
  enum Item { heartItem, syrupItem, soupItem, towelItem, itemCount };

 protected:
  bool touchBegan(const engine::Touch& touch) override;
  void touchMoved(const engine::Touch& touch) override;
  void touchEnded() override;

 private:
  // One thing the finger can carry: a tool of the main node or a vegetable of the cooking scene.
  struct Carried {
    engine::Node* node = nullptr;
    engine::Node* hand = nullptr;  // the pointing hand shown while it is carried
    DragTool drag;
    unsigned pickUps = 0;  // a pick-up cancels the re-arm of the release before it
  };

  void buildContent();
  void buildGrid();
  void arrive(const std::string& texturePath, engine::Sprite* target, engine::Sprite* flying);

  // A step opens: its flag is set and what is to be touched next blinks.
  void open(Step step, int round = 0);

  // Touch-down steps.
  bool gridTab(engine::Vec2 world);
  void stepTouch(engine::Vec2 world);
  void tick();
  void pickUp(Item i);
  void pickUpVegetable(int v);
  void carry(Carried& c);
  void tapSpoon();
  void tapMixSpoon();
  void tapBowl();
  // Touch-move steps.
  void dropOnRect(Item i);
  void dropInCooker(int v);
  void rubTowel();
  void towelDone();
  // Touch-up: what missed its target goes home.
  void releaseTool(Item i);
  void sendBack(Carried& c, engine::Vec2 home, std::function<void()> reArm);

  void play(const std::string& animation, bool loop = false);  // on the main timeline
  engine::Node* node(const char* name) const;                  // a child of the main node

  engine::Node* rect_ = nullptr;
  engine::Node* handP_ = nullptr;
  engine::Node* soupMaking_ = nullptr;
  engine::Node* soupHand_ = nullptr;
  engine::Node* cookerFront_ = nullptr;
  engine::Node* mixSpoon_ = nullptr;
  engine::Node* face_ = nullptr;  // "girl" / "BodyBone" / "FaceBone"
  Carried items_[itemCount];
  Carried vegetables_[vegetableCount];
  WipeZones rash_;  // the towel's zone: "rect", with the rash fading along
  Step step_ = Step::Intro;
  int round_ = 0;
};
