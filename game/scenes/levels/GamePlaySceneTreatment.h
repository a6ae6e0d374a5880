#pragma once
// Level 6: the atelier girl is ill. The player takes her temperature with a thermometer from the
// grid, listens to her heart, gives her syrup, cooks a vegetable soup and feeds it to her, and
// rubs the rash off her face with a towel; then the level-end popup opens.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/actions.h"
#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelSkeleton.h"
#include "game/scenes/levels/Tools.h"

class GamePlaySceneTreatment : public loadAd {
 public:
  // The vegetables as the flags store them; the order of play is kVegetableChain.
  enum Vegetable { califlower, carriot, ladyFinger, tomato, onion, corn, vegetableCount };
  static const Vegetable kVegetableChain[vegetableCount];
  static const char* vegetableName(int v);

  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneTreatment> create();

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

  LevelSkeleton skeleton{*this};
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

  // Touch-down steps.
  bool gridTab(engine::Vec2 world);
  void tick();
  void pickUp(Item i);
  void pickUpVegetable(int v);
  void carry(Carried& c);
  void tapSpoon();
  void tapMixSpoon();
  void tapBowl();
  // Touch-move steps.
  void dropOnRect(Item i);
  void listenToHeart();
  void pourSyrup();
  void openKitchen();
  void dropInCooker(int v);
  void rubTowel();
  void towelDone();
  // Touch-up: what missed its target goes home.
  void releaseTool(Item i);
  void sendBack(Carried& c, engine::Vec2 home, std::function<void()> reArm);

  // Runs waits and callbacks one after another on the layer.
  void run(std::initializer_list<engine::FinitePtr> steps);
  void play(const std::string& animation, bool loop = false);  // on the main timeline
  void effect(const char* file, bool loop = false);            // cuts the sounds before it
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
};
