#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"

#include "game/scenes/levels/Tools.h"

#include <functional>
#include <iterator>

#include "engine/actions.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/HitTest.h"

namespace {

const char* const kNodeFile = "DressmakingboyScene.csb";
const engine::Vec2 kClothHome{80.88f, 760};
const engine::Vec2 kCutterHome{69.23f, 637.94f};
const engine::Vec2 kTrousersOnBoy{389.04f, 216.13f};
constexpr float kSewSeconds = 4.667f;
constexpr float kStep = 0.866f;  // the length of most step animations
// The coat pieces after the coat body in the coat picker's targets, and their folders.
const char* const kCoatPieces[] = {"leftShoulder", "rightShoulder", "leftArm", "rightArm"};

engine::Sprite* spriteUnder(engine::Node* n, std::initializer_list<const char*> path) {
  return dynamic_cast<engine::Sprite*>(childAt(n, path));
}

// Hit tests against direct children of the main node, which shares the layer's space.
bool contains(const engine::Node* node, engine::Vec2 layerPoint) {
  return node && node->boundingBox().contains(layerPoint);
}

void show(engine::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

std::string numbered(const char* prefix, int n, const char* suffix = "") {
  return prefix + std::to_string(n) + suffix;
}

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneBoyDressMaking::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneBoyDressMaking> GamePlaySceneBoyDressMaking::create() {
  return engine::createInit<GamePlaySceneBoyDressMaking>();
}

bool GamePlaySceneBoyDressMaking::init() {
  if (!loadAd::init()) return false;
  LevelSkeleton::Setup setup;
  setup.nodeFile = kNodeFile;
  setup.sceneTurn = 5;
  setup.resetKeys.assign(std::begin(keys::GroomDressUp), std::end(keys::GroomDressUp));
  setup.captureHidden = {"Indication", "btn3", "btn4", "btn_1", "btn_2", "btn_3", "btn_4"};
  setup.screenShotDone = [this](bool ok, const std::string& path) { onScreenShot2(ok, path); };
  if (!skeleton.create(setup)) return false;
  findContent();
  buildGrids();
  setSceneScale(this);
  return true;
}

void GamePlaySceneBoyDressMaking::findContent() {
  engine::Node* popup = skeleton.find({"popup"});
  popupTimeline = skeleton.attachTimeline(popup, "BoyDressMakingPopups.csb");
  girlTimeline = skeleton.attachTimeline(childAt(popup, {"girl"}), "roomCleaningGirl.csb");
  engine::Node* boy = childAt(popup, {"Boy"});
  boyTimeline = skeleton.attachTimeline(boy, "DressMakingBoy.csb");
  playOn(boyTimeline, "breathing", true);
  skeleton.attachHint("Indication", "DressmakingboySceneIndication.csb");
  machineTimeline =
      skeleton.attachTimeline(skeleton.find({"StichMachine"}), "StichingMchineDressmaking.csb");
  machine = skeleton.find({"StichMachine", "Machine"});
  machineCloth = childAt(machine, {"curtainCloth"});
  pin = childAt(machine, {"pin1"});

  btn0 = skeleton.find({"btn0"});
  btn1 = skeleton.find({"btn1"});
  btn2 = skeleton.find({"btn2"});
  btn3 = skeleton.find({"btn3"});
  btn4 = skeleton.find({"btn4"});
  cloth = skeleton.find({"btn0cloth"});
  clothRect = skeleton.find({"rect"});
  pent = skeleton.find({"pent"});
  tick1 = skeleton.find({"tick1"});
  coatTick = skeleton.find({"GridCoat", "tick"});
  shoesTick = skeleton.find({"GridShoes", "tick"});
  engine::Node* body = childAt(boy, {"BodyBone"});
  legSprite = childAt(body, {"LeftLegJointBone", "LeftLegBone", "Sprite_12"});
  for (int n = 1; n <= 4; ++n) {
    cutters[n - 1] = skeleton.find({numbered("threadcutter", n, "btn1").c_str()});
    cutterRects[n - 1] = skeleton.find({numbered("rect", n + 1).c_str()});
    threads[n - 1] = childAt(body, {"threadsbone", numbered("thread", n).c_str()});
  }
  for (int i = 0; i < 5; ++i) {
    sparkles[i] =
        dynamic_cast<engine::ParticleSystem*>(skeleton.find({numbered("part", i + 1).c_str()}));
  }
}

void GamePlaySceneBoyDressMaking::buildGrids() {
  engine::Node* body = skeleton.find({"popup", "Boy", "BodyBone"});
  const std::vector<engine::Vec2> sideSlots = {
      {58.58f, 498.86f}, {58.58f, 368.5f}, {58.58f, 238.14f}, {58.58f, 107.77f}};

  ItemGrid::Setup coat;
  coat.grid = skeleton.find({"GridCoat"});
  coat.tabs = {btn3};
  coat.categoryCount = 1;
  coat.pageCount = 3;
  coat.slotsPerPage = 4;
  coat.slotPositions = sideSlots;
  coat.folderPrefix = "boyDressUp/item";
  coat.targets = {spriteUnder(body, {"CoatBone", "coat"}),
                  spriteUnder(body, {"leftshoulderCoatBone", "leftshoulder"}),
                  spriteUnder(body, {"RightshoulderCoatbone", "RightShoulder"}),
                  spriteUnder(body, {"leftshoulderCoatBone", "leftarm"}),
                  spriteUnder(body, {"RightshoulderCoatbone", "rightarm"})};
  coatGrid.build(*this, coat);

  ItemGrid::Setup shoes = coat;
  shoes.grid = skeleton.find({"GridShoes"});
  shoes.tabs = {btn4};
  shoes.folderPrefix = "shoesboy/item";
  shoes.targets = {
      spriteUnder(body, {"LeftLegJointBone", "LeftLegBone", "LeftShoeBone", "LeftShoe"}),
      spriteUnder(body, {"RightLegJointBone", "RightLegBone", "RightShoeBone", "RightShoe"})};
  shoesGrid.build(*this, shoes);

  ItemGrid::Setup tie;
  tie.grid = skeleton.find({"GridTie"});
  engine::Node* tieBone = childAt(body, {"tiebone"});
  for (int i = 1; i <= 4; ++i)
    tie.tabs.push_back(skeleton.find({numbered("btn_", i).c_str()}));
  tie.categoryCount = 4;
  tie.pageCount = 2;
  tie.slotsPerPage = 6;
  tie.slotPositions = {{83.87f, 45.62f},  {149.73f, 45.62f}, {215.59f, 45.62f},
                       {281.44f, 45.62f}, {347.3f, 45.62f},  {413.26f, 45.62f}};
  tie.folderPrefix = "tie/item";
  for (const char* part : {"tie", "tiedec", "sticker", "nod"})
    tie.targets.push_back(spriteUnder(tieBone, {part}));
  tie.shakeArrows = true;
  tieGrid.build(*this, tie);

  for (ItemGrid* g : {&coatGrid, &shoesGrid, &tieGrid})
    skeleton.attach(*g);
}

void GamePlaySceneBoyDressMaking::onEnter() {
  skeleton.enter();
  stepTimeline = skeleton.attachTimeline(skeleton.main, kNodeFile);
  engine::Node* curtain = skeleton.find({"curtain"});
  curtainTimeline = skeleton.attachTimeline(curtain, "curtianboydressmaking.csb");
  playOn(curtainTimeline, "ani", true);
  loadAd::onEnter();
}

// The girl and the boy come in and talk, the boy stays, the tool column comes in and the cloth
// button starts blinking: 15.4 s in all.
void GamePlaySceneBoyDressMaking::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  auto step = [this](const char* effect, const char* animation, std::function<void()> also = {}) {
    return engine::call([this, effect, animation, also] {
      sound(effect);
      playOn(popupTimeline, animation);
      if (also) also();
    });
  };
  runSteps({engine::delay(0.5f), step("sounds/pop_up_open.mp3", "GirlBoyCome"), engine::delay(1),
            step("sounds/popup/7.mp3", "popupBoyCome"), engine::delay(5),
            step("sounds/pop_up_close.mp3", "popupBoyBack"), engine::delay(1),
            step("sounds/popup/8.mp3", "popupGirlCome",
                 [this] { playOn(girlTimeline, "speaking", true); }),
            engine::delay(4),
            step("sounds/pop_up_close.mp3", "popupGirlBack",
                 [this] {
                   if (girlTimeline) girlTimeline->pause();
                 }),
            engine::delay(1), step("sounds/pop_up_close.mp3", "GirlBoyBack"), engine::delay(1),
            step("sounds/pop_up_open.mp3", "BoyCome"), engine::delay(kStep), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playOn(skeleton.mainTimeline, "GridComees");
            }),
            engine::delay(1), engine::call([this] {
              playStep("btn0Blink", true);
              clothStepActive = true;
            })});
}

void GamePlaySceneBoyDressMaking::runSteps(std::vector<engine::FinitePtr> steps) {
  runAction(engine::sequence(std::move(steps)));
}

void GamePlaySceneBoyDressMaking::sound(const std::string& file, bool loop) {
  stopAllEffect();
  playEffect(file, loop);
}

void GamePlaySceneBoyDressMaking::playStep(const std::string& animation, bool loop) {
  playOn(stepTimeline, animation, loop);
}

// ---------------------------------------------------------------- touch down

bool GamePlaySceneBoyDressMaking::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  engine::Vec2 local = toNodeSpace(touch.location);
  engine::Vec2 world = touch.location;
  bool onHome = contains(skeleton.home, local);
  // Home leaves for the hub; a capture tap goes on with the steps below.
  if (skeleton.chromeTouch(touch) && onHome) return false;
  if (clothStepActive && contains(btn0, local)) pickUpCloth();
  if (machineStepActive && hitsNode(machineCloth, world)) pressMachine();
  for (int n = 1; n <= 4; ++n) {
    if (cutterStepActive[n - 1] && contains(btn1, local)) pickUpCutter(n);
  }
  if (tieButtonActive && contains(btn2, local)) openTieGrid();
  if (pickerTouch(Picker::Tie, world)) return false;
  if (tieTickActive && contains(tick1, local)) closeTieGrid();
  if (coatButtonActive && contains(btn3, local)) openCoatGrid();
  if (pickerTouch(Picker::Coat, world)) return false;
  if (coatTickActive && hitsNode(coatTick, world)) closeCoatGrid();
  if (shoesButtonActive && contains(btn4, local)) openShoesGrid();
  if (pickerTouch(Picker::Shoes, world)) return false;
  if (shoesTickActive && hitsNode(shoesTick, world)) closeShoesGrid();
  return true;
}

void GamePlaySceneBoyDressMaking::pickUpCloth() {
  sound("sounds/item-Pick.mp3");
  clothDragging = true;
  skeleton.pauseHint();
  skeleton.pointAt("indi1");
  show(btn0, false);
  show(cloth, true);
  // A cloth picked up again while it was still sliding home would be pulled away from the finger.
  if (cloth) cloth->stopAllActions();
  clothDrag.pickUp(cloth);
}

void GamePlaySceneBoyDressMaking::pressMachine() {
  skeleton.pauseHint();
  ++machineHoldCount;
  stopAllEffect();
  if (machineHoldCount != 1 || !pin) return;
  pin->runAction(engine::sequence({engine::call([this] {
                                     sound("sounds/sewing.mp3", true);
                                     playOn(machineTimeline, "machineAni");
                                   }),
                                   engine::delay(kSewSeconds), engine::call([this] {
                                     stopAllEffect();
                                     machineHoldCount = 2;
                                   })}));
}

void GamePlaySceneBoyDressMaking::pickUpCutter(int n) {
  engine::Node* cutter = cutters[n - 1];
  sound("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  skeleton.pointAt(numbered("indi", n + 2));
  show(btn1, false);
  show(cutter, true);
  if (cutter) cutter->stopAllActions();  // as for the cloth: no slide home under the finger
  cutterDrag.pickUp(cutter);
  cutterDragging[n - 1] = true;
}

void GamePlaySceneBoyDressMaking::openTieGrid() {
  sound("sounds/item-Pick.mp3");
  tieButtonActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("gridout");
  runSteps({engine::delay(kStep), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playStep("btn2GridCome");
            }),
            engine::delay(kStep), engine::call([this] {
              if (tick1) tick1->setPosition(tick1->position() + engine::Vec2{30, 30});
            })});
}

ItemGrid& GamePlaySceneBoyDressMaking::grid(Picker picker) {
  switch (picker) {
    case Picker::Coat:
      return coatGrid;
    case Picker::Shoes:
      return shoesGrid;
    default:
      return tieGrid;
  }
}

bool GamePlaySceneBoyDressMaking::pickerTouch(Picker picker, engine::Vec2 world) {
  ItemGrid& g = grid(picker);
  int tab = g.gridTabsEnabled ? g.tabAt(world) : -1;
  if (tab >= 0) {
    g.selectTab(tab, false);
    if (picker == Picker::Tie) {
      playStep("btn2GridItemsCome");
      sound("sounds/pop_up_open.mp3");
    }
    show(g.setup.grid, true);
    g.gridFun();
    if (picker != Picker::Coat) return true;  // the coat tab is also its step button
  }
  if (g.pageArrows(world)) return true;
  engine::Sprite* thumb = g.thumbnailAt(world);
  if (!thumb) return false;
  playEffect(ItemGrid::pickVoice(5));
  int item = thumb->tag();
  int c = g.currentCategory;
  std::string path = g.picture(c, item);
  engine::Sprite* target = g.setup.targets[c];
  switch (picker) {
    case Picker::Coat:
      chosenTexturePath = path;
      updateTexture(c, path, thumb, target, item);
      gridFunOut();
      break;
    case Picker::Shoes:
      chosenTexturePath1 = path;
      updateTexture1(c, path, thumb, target, item);
      gridFunOut1();
      break;
    case Picker::Tie:
      chosenTexturePath2 = path;
      updateTexture2(c, path, thumb, target, item);
      gridFunOut2();
      break;
  }
  return false;
}

void GamePlaySceneBoyDressMaking::closeTieGrid() {
  sound("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  tieTickActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("btn2GridOut");
  runSteps({engine::delay(1), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playStep("GridfirstCome");
            }),
            engine::delay(kStep), engine::call([this] {
              playStep("btn3Blink", true);
              coatButtonActive = true;
            })});
}

void GamePlaySceneBoyDressMaking::openCoatGrid() {
  sound("sounds/item-Pick.mp3");
  coatButtonActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("GridOut");
  runSteps({engine::delay(1), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playStep("gridCoatCome");
            }),
            engine::delay(kStep), engine::call([this] { skeleton.pointAt("indi8"); })});
}

void GamePlaySceneBoyDressMaking::closeCoatGrid() {
  sound("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  coatTickActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("gridCoatOut");
  runSteps({engine::delay(1), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playStep("gridComeees");
            }),
            engine::delay(kStep), engine::call([this] {
              playStep("btn4Blink", true);
              shoesButtonActive = true;
            })});
}

void GamePlaySceneBoyDressMaking::openShoesGrid() {
  sound("sounds/item-Pick.mp3");
  shoesButtonActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("GridOtts");
  runSteps({engine::delay(1), engine::call([this] {
              sound("sounds/pop_up_open.mp3");
              playStep("gridShoesCome");
            }),
            engine::delay(kStep), engine::call([this] { skeleton.pointAt("indi9"); })});
}

void GamePlaySceneBoyDressMaking::closeShoesGrid() {
  sound("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  shoesTickActive = false;
  sound("sounds/pop_up_close.mp3");
  playStep("gridshoesOut");
  runSteps({engine::delay(1), engine::call([this] {
              LevelParticles::burst(skeleton.particles.get("particles/itemExplosion.plist"));
            }),
            engine::delay(0.5f), engine::call([this] { skeleton.levelEnd(4); })});
}

// ---------------------------------------------------------------- moves and releases

void GamePlaySceneBoyDressMaking::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  if (clothDragging) {
    clothDrag.follow(touch.location);
    if (overlaps(cloth, clothRect)) clothOnRect();
  }
  for (int n = 1; n <= 4; ++n) {
    if (!cutterDragging[n - 1]) continue;
    cutterDrag.follow(touch.location);
    if (overlaps(cutters[n - 1], cutterRects[n - 1])) cutThread(n);
  }
}

void GamePlaySceneBoyDressMaking::clothOnRect() {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  clothStepActive = false;
  clothDragging = false;
  clothDrag.drop();
  runSteps({engine::delay(1), engine::call([this] {
              show(cloth, false);
              show(btn0, true);
              sound("sounds/pop_up_open.mp3");
              playStep("stichmachineCome");
            }),
            engine::delay(1), engine::call([this] {
              machineStepActive = true;
              skeleton.pointAt("indi2");
            })});
}

void GamePlaySceneBoyDressMaking::cutThread(int n) {
  show(cutters[n - 1], false);
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  cutterStepActive[n - 1] = false;
  cutterDragging[n - 1] = false;
  cutterDrag.drop();
  playEffect("sounds/stapler.mp3", true);
  playStep(numbered("thread", n, "Working"));
  runSteps({engine::delay(0.667f), engine::call([this, n] {
              stopAllEffect();
              show(threads[n - 1], false);
            }),
            engine::delay(0.663f), engine::call([this] { show(btn1, true); }), engine::delay(0.5f),
            engine::call([this, n] {
              playEffect("sounds/completion.mp3");
              show(sparkles[n], true);
              LevelParticles::burst(sparkles[n]);
            }),
            engine::delay(kStep), engine::call([this, n] {
              if (n < 4) {
                playStep("btn1Blink", true);
                cutterStepActive[n] = true;
              } else {
                playStep("btn2Blink", true);
                tieButtonActive = true;
              }
            })});
}

void GamePlaySceneBoyDressMaking::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  if (clothDragging) returnCloth();
  if (machineStepActive) releaseMachine();
  for (int n = 1; n <= 4; ++n) {
    if (cutterDragging[n - 1]) returnCutter(n);
  }
}

void GamePlaySceneBoyDressMaking::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

void GamePlaySceneBoyDressMaking::returnCloth() {
  skeleton.pauseHint();
  sound("sounds/item-dragged.mp3");
  clothDragging = false;
  clothDrag.home = kClothHome;
  clothDrag.returnHome(0.5f);
  show(cloth, false);
  show(btn0, true);
  runSteps({engine::delay(0.5f), engine::call([this] {
              playStep("btn0Blink", true);
              skeleton.pointAt("indi1");
            })});
}

void GamePlaySceneBoyDressMaking::releaseMachine() {
  skeleton.pauseHint();
  stopAllEffect();
  if (machineHoldCount <= 1) {
    // Let go too early: the machine starts again from the beginning.
    stopAllEffect();
    skeleton.pointAt("indi2");
    if (machineTimeline) machineTimeline->gotoFrameAndPause(0);
    machineHoldCount = 0;
    if (pin) pin->stopAllActions();
    return;
  }
  machineStepActive = false;
  // Two fingers finish before the sewing time is up: its pending end must not cut later sounds.
  if (pin) pin->stopAllActions();
  runSteps({engine::delay(0.5f), engine::call([this] {
              show(machineCloth, false);
              show(childAt(machine, {"dotedcloth"}), false);
              show(pent, true);
            }),
            engine::delay(0.5f), engine::call([this] {
              if (pent) pent->runAction(engine::moveTo(1, kTrousersOnBoy));
              show(pent, false);
              show(legSprite, false);
              sound("sounds/pop_up_close.mp3");
              playStep("stichmachineOut");
            }),
            engine::delay(kStep), engine::call([this] {
              playEffect("sounds/completion.mp3");
              show(sparkles[0], true);
              LevelParticles::burst(sparkles[0]);
            }),
            engine::delay(kStep), engine::call([this] {
              playStep("btn1Blink", true);
              cutterStepActive[0] = true;
            })});
}

void GamePlaySceneBoyDressMaking::returnCutter(int n) {
  skeleton.pauseHint();
  sound("sounds/item-dragged.mp3");
  cutterDragging[n - 1] = false;
  cutterDrag.home = kCutterHome;
  cutterDrag.returnHome(0.5f);
  show(cutters[n - 1], false);
  show(btn1, true);
  runSteps({engine::delay(0.5f), engine::call([this] { playStep("btn1Blink", true); })});
}

// ---------------------------------------------------------------- fly-ins and arrivals

void GamePlaySceneBoyDressMaking::updateTexture(int category, const std::string& texturePath,
                                                engine::Sprite* source, engine::Sprite* target,
                                                int itemIndex) {
  coatGrid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arriveCoat(category, texturePath, target, itemIndex);
    flying->removeFromParent();
  });
}

void GamePlaySceneBoyDressMaking::updateTexture1(int category, const std::string& texturePath,
                                                 engine::Sprite* source, engine::Sprite* target,
                                                 int itemIndex) {
  shoesGrid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arriveShoes(category, texturePath, target, itemIndex);
    flying->removeFromParent();
  });
}

void GamePlaySceneBoyDressMaking::updateTexture2(int category, const std::string& texturePath,
                                                 engine::Sprite* source, engine::Sprite* target,
                                                 int) {
  tieGrid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arriveTiePart(category, texturePath, target);
    flying->removeFromParent();
  });
}

void GamePlaySceneBoyDressMaking::playDressingVoice() {
  playEffect(ItemGrid::arrivalVoice());
}

void GamePlaySceneBoyDressMaking::arriveCoat(int category, const std::string& texturePath,
                                             engine::Sprite* target, int item) {
  target->setVisible(true);
  if (category != 0) return;
  engine::Settings::instance().setInt(keys::GroomDressUp[0], item);
  playDressingVoice();
  target->setTexture(texturePath);
  auto& pieces = coatGrid.setup.targets;
  for (size_t i = 0; i < std::size(kCoatPieces) && i + 1 < pieces.size(); ++i) {
    if (engine::Sprite* piece = pieces[i + 1]) {
      piece->setTexture(std::string("boyDressUp/item0/") + kCoatPieces[i] + "/" +
                        std::to_string(item) + ".png");
      piece->setVisible(true);
    }
  }
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion3.plist"));
  coatGrid.applied[0] = true;
  coatGrid.gridTabsEnabled = false;
  coatTickActive = true;
}

void GamePlaySceneBoyDressMaking::arriveShoes(int category, const std::string& texturePath,
                                              engine::Sprite* target, int item) {
  target->setVisible(true);
  if (category != 0) return;
  engine::Settings::instance().setInt(keys::GroomDressUp[1], item);
  playDressingVoice();
  target->setTexture(texturePath);
  if (shoesGrid.setup.targets.size() > 1 && shoesGrid.setup.targets[1]) {
    engine::Sprite* right = shoesGrid.setup.targets[1];
    right->setTexture("shoesboy/item0/" + std::to_string(item) + "R.png");
    right->setVisible(true);
  }
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion4.plist"));
  shoesGrid.applied[0] = true;
  shoesGrid.gridTabsEnabled = false;
  shoesTickActive = true;
}

void GamePlaySceneBoyDressMaking::arriveTiePart(int category, const std::string& texturePath,
                                                engine::Sprite* target) {
  target->setVisible(true);
  playDressingVoice();
  target->setTexture(texturePath);
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion4.plist"));
  tieGrid.applied[category] = true;
}

void GamePlaySceneBoyDressMaking::onScreenShot2(bool succeeded, const std::string& path) {
  skeleton.onScreenShot2(succeeded, path);
}
