// Level 1's second half, the sewing corner: the machine onto the table, the curtain sewn by
// holding the cloth, curtain and dress fabrics, the shelf filled in order, the tape measure on
// the client and the level's end.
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

void GamePlaySceneRoomCleaning::cornerTouch(const engine::Touch& touch) {
  engine::Vec2 at = touch.location;
  if (machineButtonReady && hitsNode(node("btn3_0"), at)) {
    pickUp(node("stichmachine"), kMachineRest);
    sound(kOpen);
    machineDragActive = true;
    setShown(node("stichmachine"), true);
    setShown(node("btn3_0"), false);
    skeleton.pointAt("indi4");
  }
  if (sewingReady && hitsNode(skeleton.find({"StichingMachine", "Machine", "curtainCloth"}), at))
    pressCloth();
  fabricTouch(touch);
  if (shelfButtonReady && hitsNode(node("btn3_2"), at)) {
    stopAllEffect();
    shelfButtonReady = false;
    playEffect(kOpen);
    play("GridShelfCome");
    shake(shelfObject(0));
    shelfItemReady[0] = true;
  }
  for (int i = 0; i < kShelfObjects; ++i) {
    if (!shelfItemReady[i] || !hitsNode(shelfObject(i), at)) continue;
    pickUp(shelfObject(i), kShelfRest[i]);
    sound(kSelection);
    skeleton.pointAt("indi" + std::to_string(6 + i));
    shelfItemDrag[i] = true;
  }
  if (measureButtonReady && hitsNode(node("btn3_3"), at)) {
    pickUp(node("measure"), kMeasureRest);
    sound(kSelection);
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
  stopAllEffect();
  playEffect("sounds/sewing.mp3", true);
  engine::Node* pin = skeleton.find({"StichingMachine", "Machine", "pin1"});
  if (!pin) return;
  pin->runAction(engine::sequence({engine::call([this] {
                                     if (machineTimeline)
                                       machineTimeline->play("machineAni", false);
                                   }),
                                   engine::delay(kSewingSeconds), engine::call([this] {
                                     stopAllEffect();
                                     sewingCounter = 2;
                                   })}));
}

// The two fabric panels and their done buttons, and the dress button between them. They carry
// no flag: the node file keeps each panel out of reach until its animation brings it in.
void GamePlaySceneRoomCleaning::fabricTouch(const engine::Touch& touch) {
  engine::Vec2 at = touch.location;
  engine::Node* curtains = node("GridCurtain");
  engine::Node* cloths = node("GridCloth");
  for (int i = 0; curtains && i < kFabrics; ++i) {
    if (!hitsNode(curtains->childByName(std::to_string(i)), at)) continue;
    sound(kSelection);
    playEffect(dressingSound());
    if (auto* curtain = dynamic_cast<engine::Sprite*>(node("Curtian")))
      curtain->setTexture("stiching/item0/" + std::to_string(i) + ".png");
    burstEffect("part25");
  }
  if (curtains && hitsNode(curtains->childByName("tickcurtain"), at)) {
    sound(kOpen);
    play("GridCurtainOut");
    runAction(engine::sequence({engine::delay(0.866f), engine::call([this] {
                                  sound(kCompletion);
                                  LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                                }),
                                engine::delay(0.5f), engine::call([this] {
                                  play("ClothBtnBlink", true);
                                  clothButtonReady = true;
                                })}));
  }
  if (clothButtonReady && hitsNode(node("btn3_1"), at)) {
    stopAllEffect();
    setShown(node("dummydress"), true);
    playEffect(kOpen);
    play("GridClothCome");
    runAction(engine::sequence(
        {engine::delay(0.866f), engine::call([this] { clothButtonReady = false; })}));
  }
  for (int i = 0; cloths && i < kFabrics; ++i) {
    if (!hitsNode(cloths->childByName(std::to_string(i)), at)) continue;
    sound(kSelection);
    playEffect(dressingSound());
    auto* dress = dynamic_cast<engine::Sprite*>(skeleton.find({"dummydress", "dress"}));
    if (dress) {
      dress->setTexture("stiching/item1/" + std::to_string(i) + ".png");
      dress->setVisible(true);
    }
    burstEffect("part17");
  }
  if (cloths && hitsNode(cloths->childByName("tickcloth"), at)) {
    sound(kClose);
    play("GridClothOut");
    runAction(engine::sequence({engine::delay(0.866f), engine::call([this] {
                                  sound(kCompletion);
                                  LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                                }),
                                engine::delay(0.5f), engine::call([this] {
                                  play("ShelfBtnBlink", true);
                                  shelfButtonReady = true;
                                })}));
  }
}

void GamePlaySceneRoomCleaning::cornerMove(const engine::Touch& touch) {
  if (machineDragActive) {
    carried_.follow(touch.location);
    if (overlaps(node("stichmachine"), node("Table"))) machinePlaced();
  }
  for (int i = 0; i < kShelfObjects; ++i) {
    if (!shelfItemDrag[i]) continue;
    setShown(skeleton.find({"Shelf", std::to_string(i).c_str()}), true);
    carried_.follow(touch.location);
    if (overlaps(shelfObject(i), node((std::to_string(i) + "_0").c_str()))) shelfObjectPlaced(i);
  }
  if (measureActive) {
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
  sound(kOpen);
  play("stichMachineCome");
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                sewingReady = true;
                                skeleton.pointAt("indi5");
                              })}));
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
    runAction(engine::sequence({engine::delay(0.5f), engine::call([this, i] {
                                  burstEffect("part" + std::to_string(18 + i));
                                  playEffect(kCompletion);
                                })}));
    shake(shelfObject(i + 1));
    shelfItemReady[i + 1] = true;
    return;
  }
  runAction(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                burstEffect("part23");
                                playEffect(kClose);
                                play("GridShelfOut");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                playEffect(kOpen);
                                if (popupTimeline) popupTimeline->play("girlCome1", false);
                                if (girlTimeline) girlTimeline->play("Breathing", true);
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                play("MeasurementBtnBlink", true);
                                measureButtonReady = true;
                              })}));
}

// The tape is on the client: she is pleased, and the level ends 4 s later.
void GamePlaySceneRoomCleaning::measured() {
  stopAllEffect();  // before the drop sound, so that it is heard
  playEffect(kDropped);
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
  runAction(engine::sequence(
      {engine::delay(0.5f), engine::call([this] {
         playEffect(kCompletion);
         playEffect("sounds/expression/i love this one.mp3");
         burstEffect("part23");
       }),
       engine::delay(2.0f), engine::call([this] {
         playEffect(kCompletion);
         LevelParticles::burst(skeleton.particles.get("particles/firsrtsceneCompletion.plist"));
       }),
       engine::delay(1.5f), engine::call([this] { skeleton.levelEnd(1); })}));
}

void GamePlaySceneRoomCleaning::cornerRelease() {
  auto letGo = [this](engine::Node* tool, engine::Vec2 rest) {
    stopAllEffect();
    playEffect(kClose);
    skeleton.pauseHint();
    carried_.drop();
    if (tool) tool->runAction(engine::moveTo(0.5f, rest));
  };
  if (machineDragActive) {
    machineDragActive = false;
    letGo(node("stichmachine"), kMachineRest);
    setShown(node("stichmachine"), false);
    setShown(node("btn3_0"), true);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                     play("machineBtnBlink", true);
                                     skeleton.pointAt("indi4");
                                   })}));
  }
  if (sewingReady) sewingRelease();
  for (int i = 0; i < kShelfObjects; ++i) {
    if (!shelfItemDrag[i]) continue;
    shelfItemDrag[i] = false;
    letGo(shelfObject(i), kShelfRest[i]);
    setShown(skeleton.find({"Shelf", std::to_string(i).c_str()}), false);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this, i] {
                                     // Shake about the resting place, whatever the glide left.
                                     if (engine::Node* object = shelfObject(i)) {
                                       object->stopAllActions();
                                       object->setPosition(kShelfRest[i]);
                                     }
                                     shake(shelfObject(i));
                                     skeleton.pointAt("indi" + std::to_string(6 + i));
                                   })}));
  }
  if (measureActive) {
    measureActive = false;
    letGo(node("measure"), kMeasureRest);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                     setShown(node("btn3_3"), true);
                                     setShown(node("measure"), false);
                                     play("MeasurementBtnBlink", true);
                                     skeleton.pointAt("indi12");
                                   })}));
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
  runAction(engine::sequence(
      {engine::delay(0.5f), engine::call([this] {
         setShown(skeleton.find({"StichingMachine", "Machine", "curtainCloth"}), false);
         setShown(node("Curtian"), true);
       }),
       engine::delay(0.5f), engine::call([this] {
         sound(kDropped);
         if (engine::Node* curtain = node("Curtian"))
           curtain->runAction(engine::moveTo(0.5f, kCurtainOnWindow));
       }),
       engine::delay(0.866f), engine::call([this] {
         burstEffect("part16");
         sound(kClose);
         play("stichMachineOut");
       }),
       engine::delay(0.866f), engine::call([this] {
         sound(kOpen);
         play("GridCurtianCome");
       })}));
}

void GamePlaySceneRoomCleaning::shake(engine::Node* object) {
  shakeNode(object, 0, 8, 0.35f);
}
