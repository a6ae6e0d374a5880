// Level 1's second half, the sewing corner: the machine onto the table, the curtain sewn by
// holding the cloth, curtain and dress fabrics, the shelf filled in order, the tape measure on
// the client and the level's end.
#include <algorithm>

#include "engine/actions.h"
#include "engine/ease.h"
#include "engine/random.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"

namespace {

const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";
const char* const kSelection = "sounds/selection.mp3";
const char* const kCompletion = "sounds/completion.mp3";
const char* const kDropped = "sounds/item-dragged.mp3";
const char* const kItemExplosion = "particles/itemExplosion.plist";

const engine::Vec2 kMachineRest{107.18f, 734.37f};
const engine::Vec2 kMeasureRest{69.09f, 326.87f};
const engine::Vec2 kShelfRest[6] = {{126.12f, 56.46f}, {224.23f, 56.46f}, {298.16f, 56.46f},
                                    {375.69f, 56.46f}, {442.44f, 56.46f}, {526.34f, 56.46f}};
const engine::Vec2 kCurtainOnWindow{137.75f, 655.29f};
constexpr float kSewingSeconds = 4.667f;
constexpr int kShelfObjects = 6;
constexpr int kFabrics = 6;

std::string dressingSound() {
  return ItemGrid::pickVoice(7);
}

}  // namespace

// Each button answers in its own step; the fabric panels answer whenever they are in.
void GamePlaySceneRoomCleaning::cornerTouch(const engine::Touch& touch) {
  engine::Vec2 at = touch.location;
  if (step_ == Step::Machine && machineButtonReady && hitsNode(node("btn3_0"), at)) {
    pickUp(node("stichmachine"), kMachineRest);
    skeleton.stopEffectsAndPlay(kOpen);
    machineDragActive = true;
    setShown(node("stichmachine"), true);
    setShown(node("btn3_0"), false);
    skeleton.pointAt("indi4");
  }
  if (step_ == Step::Sewing && sewingReady &&
      hitsNode(skeleton.find({"StichingMachine", "Machine", "curtainCloth"}), at))
    pressCloth();
  fabricTouch(touch);
  if (step_ == Step::Fabrics && shelfButtonReady && hitsNode(node("btn3_2"), at)) {
    shelfButtonReady = false;
    skeleton.stopEffectsAndPlay(kOpen);
    play("GridShelfCome");
    shake(shelfObject(0));
    open(Step::Shelf1);
  }
  // Only the object of the current shelf step can be taken: the shelf fills in order.
  if (int i = shelfIndex(); i >= 0 && shelfItemReady[i] && hitsNode(shelfObject(i), at)) {
    pickUp(shelfObject(i), kShelfRest[i]);
    skeleton.stopEffectsAndPlay(kSelection);
    skeleton.pointAt("indi" + std::to_string(6 + i));
    shelfItemDrag[i] = true;
  }
  if (step_ == Step::Measuring && measureButtonReady && hitsNode(node("btn3_3"), at)) {
    pickUp(node("measure"), kMeasureRest);
    skeleton.stopEffectsAndPlay(kSelection);
    skeleton.pointAt("indi12");
    setShown(node("btn3_3"), false);
    setShown(node("measure"), true);
    measureActive = true;
  }
}

// The finger on the cloth starts the machine; the sewing is done once it has run its time.
void GamePlaySceneRoomCleaning::pressCloth() {
  skeleton.pauseHint();
  // A second finger while the machine runs changes nothing: counting it would let the next
  // release finish the curtain before its time.
  if (sewingCounter == 1) return;
  if (++sewingCounter != 1) return;
  skeleton.stopEffectsAndPlay("sounds/sewing.mp3", true);
  engine::Node* pin = skeleton.find({"StichingMachine", "Machine", "pin1"});
  if (!pin) return;
  // On the pin, so that a release before the time cancels it with the pin's actions.
  skeleton.cuesOn(pin, {{0.0f,
                         [this] {
                           if (machineTimeline) machineTimeline->play("machineAni", false);
                         }},
                        {kSewingSeconds, [this] {
                           stopAllEffect();
                           sewingCounter = 2;
                         }}});
}

// The two fabric panels and their done buttons carry no flag: the node file keeps each panel out
// of reach until its animation brings it in. The dress button between them is the fabrics step's.
void GamePlaySceneRoomCleaning::fabricTouch(const engine::Touch& touch) {
  engine::Vec2 at = touch.location;
  engine::Node* curtains = node("GridCurtain");
  engine::Node* cloths = node("GridCloth");
  for (int i = 0; curtains && i < kFabrics; ++i) {
    if (!hitsNode(curtains->childByName(std::to_string(i)), at)) continue;
    skeleton.stopEffectsAndPlay(kSelection);
    playEffect(dressingSound());
    if (auto* curtain = dynamic_cast<engine::Sprite*>(node("Curtian")))
      curtain->setTexture("stiching/item0/" + std::to_string(i) + ".png");
    burstEffect("part25");
  }
  if (curtains && hitsNode(curtains->childByName("tickcurtain"), at)) {
    skeleton.stopEffectsAndPlay(kOpen);
    play("GridCurtainOut");
    skeleton.cues({{0.866f,
                    [this] {
                      skeleton.stopEffectsAndPlay(kCompletion);
                      LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                    }},
                   {0.5f, [this] {
                      play("ClothBtnBlink", true);
                      open(Step::Fabrics);
                    }}});
  }
  if (step_ == Step::Fabrics && clothButtonReady && hitsNode(node("btn3_1"), at)) {
    setShown(node("dummydress"), true);
    skeleton.stopEffectsAndPlay(kOpen);
    play("GridClothCome");
    skeleton.cues({{0.866f, [this] { clothButtonReady = false; }}});
  }
  for (int i = 0; cloths && i < kFabrics; ++i) {
    if (!hitsNode(cloths->childByName(std::to_string(i)), at)) continue;
    skeleton.stopEffectsAndPlay(kSelection);
    playEffect(dressingSound());
    auto* dress = dynamic_cast<engine::Sprite*>(skeleton.find({"dummydress", "dress"}));
    if (dress) {
      dress->setTexture("stiching/item1/" + std::to_string(i) + ".png");
      dress->setVisible(true);
    }
    burstEffect("part17");
  }
  if (cloths && hitsNode(cloths->childByName("tickcloth"), at)) {
    skeleton.stopEffectsAndPlay(kClose);
    play("GridClothOut");
    skeleton.cues({{0.866f,
                    [this] {
                      skeleton.stopEffectsAndPlay(kCompletion);
                      LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                    }},
                   {0.5f, [this] {
                      play("ShelfBtnBlink", true);
                      shelfButtonReady = true;
                    }}});
  }
}

void GamePlaySceneRoomCleaning::cornerMove(const engine::Touch& touch) {
  if (step_ == Step::Machine && machineDragActive) {
    carried_.follow(touch.location);
    if (overlaps(node("stichmachine"), node("Table"))) machinePlaced();
  }
  if (int i = shelfIndex(); i >= 0 && shelfItemDrag[i]) {
    setShown(skeleton.find({"Shelf", std::to_string(i).c_str()}), true);
    carried_.follow(touch.location);
    if (overlaps(shelfObject(i), node((std::to_string(i) + "_0").c_str()))) shelfObjectPlaced(i);
  }
  if (step_ == Step::Measuring && measureActive) {
    carried_.follow(touch.location);
    if (overlaps(node("measure"), node("rect"))) measured();
  }
}

void GamePlaySceneRoomCleaning::machinePlaced() {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  machineButtonReady = machineDragActive = false;
  carried_.drop();
  setShown(node("stichmachine"), false);
  setShown(node("btn3_0"), true);
  skeleton.stopEffectsAndPlay(kOpen);
  play("stichMachineCome");
  skeleton.cues({{1.0f, [this] {
                    open(Step::Sewing);
                    skeleton.pointAt("indi5");
                  }}});
}

void GamePlaySceneRoomCleaning::shelfObjectPlaced(int i) {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  carried_.drop();
  setShown(shelfObject(i), false);
  playEffect(kDropped);
  if (engine::Node* onShelf = skeleton.find({"Shelf", std::to_string(i).c_str()})) {
    onShelf->runAction(engine::sequence({engine::backInOut(engine::moveBy(0.15f, {0, 20})),
                                         engine::bounceIn(engine::moveBy(0.15f, {0, -20}))}));
  }
  shelfItemReady[i] = shelfItemDrag[i] = false;
  if (i + 1 < kShelfObjects) {
    skeleton.cues({{0.5f, [this, i] {
                      burstEffect("part" + std::to_string(18 + i));
                      playEffect(kCompletion);
                    }}});
    shake(shelfObject(i + 1));
    open(static_cast<Step>(static_cast<int>(Step::Shelf1) + i + 1));
    return;
  }
  skeleton.cues({{0.5f,
                  [this] {
                    burstEffect("part23");
                    playEffect(kClose);
                    play("GridShelfOut");
                  }},
                 {0.866f,
                  [this] {
                    playEffect(kOpen);
                    if (popupTimeline) popupTimeline->play("girlCome1", false);
                    if (girlTimeline) girlTimeline->play("Breathing", true);
                  }},
                 {0.866f, [this] {
                    play("MeasurementBtnBlink", true);
                    open(Step::Measuring);
                  }}});
}

// The tape is on the client: she is pleased, and the level ends 4 s later.
void GamePlaySceneRoomCleaning::measured() {
  skeleton.stopEffectsAndPlay(kDropped);  // effects stop before it, so that it is heard
  skeleton.pauseHint();
  stopAllActions();
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
  setShown(node("btn3_3"), true);
  setShown(node("measure"), false);
  for (const char* tape : {"measure1", "measure2"})
    setShown(skeleton.find({"Girl", "girl", "BodyBone", "measurebone", tape}), true);
  measureActive = false;
  // Done for good: the popup lets touches through, and a second measuring under it would open a
  // second popup.
  measureButtonReady = false;
  carried_.drop();
  skeleton.cues({{0.5f,
                  [this] {
                    playEffect(kCompletion);
                    playEffect("sounds/expression/i love this one.mp3");
                    burstEffect("part23");
                  }},
                 {2.0f,
                  [this] {
                    playEffect(kCompletion);
                    LevelParticles::burst(
                        skeleton.particles.get("particles/firsrtsceneCompletion.plist"));
                  }},
                 {1.5f, [this] { skeleton.levelEnd(number()); }}});
}

void GamePlaySceneRoomCleaning::cornerRelease() {
  auto letGo = [this](engine::Node* tool, engine::Vec2 rest) {
    skeleton.stopEffectsAndPlay(kClose);
    skeleton.pauseHint();
    carried_.drop();
    if (tool) tool->runAction(engine::moveTo(0.5f, rest));
  };
  if (step_ == Step::Machine && machineDragActive) {
    machineDragActive = false;
    letGo(node("stichmachine"), kMachineRest);
    setShown(node("stichmachine"), false);
    setShown(node("btn3_0"), true);
    afterRelease({{0.5f, [this] {
                     play("machineBtnBlink", true);
                     skeleton.pointAt("indi4");
                   }}});
  }
  if (step_ == Step::Sewing && sewingReady) sewingRelease();
  if (int i = shelfIndex(); i >= 0 && shelfItemDrag[i]) {
    shelfItemDrag[i] = false;
    letGo(shelfObject(i), kShelfRest[i]);
    setShown(skeleton.find({"Shelf", std::to_string(i).c_str()}), false);
    afterRelease({{0.5f, [this, i] {
                     // Shake about the resting place, whatever the glide left.
                     if (engine::Node* object = shelfObject(i)) {
                       object->stopAllActions();
                       object->setPosition(kShelfRest[i]);
                     }
                     shake(shelfObject(i));
                     skeleton.pointAt("indi" + std::to_string(6 + i));
                   }}});
  }
  if (step_ == Step::Measuring && measureActive) {
    measureActive = false;
    letGo(node("measure"), kMeasureRest);
    afterRelease({{0.5f, [this] {
                     setShown(node("btn3_3"), true);
                     setShown(node("measure"), false);
                     play("MeasurementBtnBlink", true);
                     skeleton.pointAt("indi12");
                   }}});
  }
}

// Let go of the cloth: before its time the machine starts over; after it the curtain comes off
// the machine, goes up to the window and the curtain fabrics come in.
void GamePlaySceneRoomCleaning::sewingRelease() {
  stopAllEffect();
  skeleton.pauseHint();
  if (sewingCounter < 2) {
    skeleton.pointAt("indi5");
    if (machineTimeline) machineTimeline->gotoFrameAndPause(0);
    sewingCounter = 0;
    if (engine::Node* pin = skeleton.find({"StichingMachine", "Machine", "pin1"}))
      pin->stopAllActions();
    return;
  }
  sewingReady = false;
  skeleton.cues({{0.5f,
                  [this] {
                    setShown(skeleton.find({"StichingMachine", "Machine", "curtainCloth"}), false);
                    setShown(node("Curtian"), true);
                  }},
                 {0.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kDropped);
                    if (engine::Node* curtain = node("Curtian"))
                      curtain->runAction(engine::moveTo(0.5f, kCurtainOnWindow));
                  }},
                 {0.866f,
                  [this] {
                    burstEffect("part16");
                    skeleton.stopEffectsAndPlay(kClose);
                    play("stichMachineOut");
                  }},
                 {0.866f, [this] { panelIn("GridCurtianCome"); }}});
}

void GamePlaySceneRoomCleaning::shake(engine::Node* object) {
  shakeNode(object, 0, 8, 0.35f);
}
