#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"

#include "engine/actions.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/levels/Tools.h"

namespace {

const char* const kPick = "sounds/item-Pick.mp3";
const char* const kDragged = "sounds/item-dragged.mp3";
const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";
const char* const kCompletion = "sounds/completion.mp3";
const char* const kItemExplosion = "particles/itemExplosion.plist";
constexpr int kLevel = 5;
constexpr int kCategoryCount = 3;
constexpr int kCleanBelow = 15;  // a spot this faint counts as clean

// Per category: where its picture goes under "car" (empty: the body itself) and its burst.
struct Category {
  const char* target;
  const char* burst;
};
const Category kCategories[kCategoryCount] = {
    {"tire1", "particles/dressExplosion3.plist"},
    {"lights", "particles/dressExplosion4.plist"},
    {"", "particles/dressExplosion2.plist"},
};

void showNode(engine::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

bool hits(const engine::Node* node, engine::Vec2 local) {
  return node && node->boundingBox().contains(local);
}

void showAndRestart(engine::ParticleSystem* effect) {
  if (!effect) return;
  effect->setVisible(true);
  effect->resetSystem();
}

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneTruckCleaning::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneTruckCleaning> GamePlaySceneTruckCleaning::create() {
  return engine::createInit<GamePlaySceneTruckCleaning>();
}

bool GamePlaySceneTruckCleaning::init() {
  if (!loadAd::init()) return false;
  LevelSkeleton::Setup setup;
  setup.nodeFile = "TruckCleaning.csb";
  setup.resetKeys.assign(std::begin(keys::GirlDressUp), std::end(keys::GirlDressUp));
  setup.captureHidden = {"Indication", "btn0", "btn1", "btn2"};
  setup.screenShotDone = [this](bool ok, const std::string& path) { onScreenShot2(ok, path); };
  if (!skeleton.create(setup)) return false;
  buildContent();
  buildGrid();
  setSceneScale(this);
  return true;
}

void GamePlaySceneTruckCleaning::buildContent() {
  skeleton.attachHint("Indication", "TruckCleaningIndication.csb");
  engine::Node* popup = skeleton.find({"PopUp"});
  popupTimeline = skeleton.attachTimeline(popup, "TruckCleaningPopups.csb");
  girlTimeline = skeleton.attachTimeline(skeleton.find({"PopUp", "girl"}), "roomCleaningGirl.csb");

  tick = skeleton.find({"tick"});
  firstTool = {skeleton.find({"btn0_0"}), skeleton.find({"btn0_0Stich"}), {131.69f, 57.25f}};
  towel = {skeleton.find({"btn1_0"}), skeleton.find({"towelTool"}), {320.72f, 73.56f}};
  duster = {skeleton.find({"btn2_0"}), skeleton.find({"DustTool"}), {510.89f, 59.09f}};
  firstToolRect = skeleton.find({"btn0_0Rect"});
  firstToolPlaced = skeleton.find({"btn0_0Tool"});
  towelZones = zonesOf({"towelRect", "towelRect1", "towelRect2"}, 1, 2, 2);
  dusterZones = zonesOf({"DustRect", "DustRect1", "DustRect2"}, 4, 8, 5);
}

// Zone k of the list rubs "dust" (firstSpot + k), puffs "part" (firstPart + 2k), bursts
// "part" (firstPart + 2k + 1) when clean and dims the hint's "indi" (firstMarker + k).
WipeZones GamePlaySceneTruckCleaning::zonesOf(std::initializer_list<const char*> zones,
                                              int firstSpot, int firstPart, int firstMarker) const {
  auto effect = [this](int n) {
    return dynamic_cast<engine::ParticleSystem*>(
        skeleton.find({("part" + std::to_string(n)).c_str()}));
  };
  WipeZones out;
  int k = 0;
  for (const char* zone : zones) {
    std::string spot = "dust" + std::to_string(firstSpot + k);
    std::string marker = "indi" + std::to_string(firstMarker + k);
    out.zones.push_back({skeleton.find({zone}), skeleton.find({spot.c_str()}),
                         effect(firstPart + 2 * k), effect(firstPart + 2 * k + 1),
                         skeleton.hint ? skeleton.hint->childByName(marker) : nullptr});
    ++k;
  }
  return out;
}

void GamePlaySceneTruckCleaning::buildGrid() {
  ItemGrid::Setup g;
  g.grid = skeleton.find({"gridItems"});
  engine::Node* car = skeleton.find({"car"});
  for (int c = 0; c < kCategoryCount; ++c) {
    g.tabs.push_back(skeleton.find({("btn" + std::to_string(c)).c_str()}));
    engine::Node* target =
        *kCategories[c].target && car ? car->childByName(kCategories[c].target) : car;
    g.targets.push_back(dynamic_cast<engine::Sprite*>(target));
  }
  g.categoryCount = kCategoryCount;
  g.pageCount = 3;
  g.slotsPerPage = 4;
  g.slotPositions = {{90.46f, 45.75f}, {191.92f, 45.75f}, {297.01f, 45.75f}, {405.74f, 45.75f}};
  g.folderPrefix = "Truck/item";
  g.shakeArrows = true;
  grid.build(*this, g);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);
}

void GamePlaySceneTruckCleaning::onEnter() {
  skeleton.enter();
  loadAd::onEnter();
}

void GamePlaySceneTruckCleaning::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  intro();
}

// Two speech bubbles, the client leaves, the truck drives in, then the picker's tabs: 13.7 s.
void GamePlaySceneTruckCleaning::intro() {
  using engine::call;
  using engine::delay;
  auto say = [this](const char* voice) {
    stopAllEffect();
    playEffect(voice);
    playOn(popupTimeline, "popupCome1");
    playOn(girlTimeline, "speaking", true);
  };
  auto hush = [this] {
    stopAllEffect();
    playEffect(kClose);
    if (girlTimeline) girlTimeline->pause();
    playOn(popupTimeline, "popupBack1");
  };
  auto bringIn = [this](engine::Timeline* timeline, const char* animation) {
    stopAllEffect();
    playEffect(kOpen);
    playOn(timeline, animation);
  };
  runAction(engine::sequence({delay(0.5f),
                              call([=, this] { bringIn(popupTimeline, "girlCome1"); }),
                              delay(0.866f),
                              call([=] { say("sounds/popup/9.mp3"); }),
                              delay(4.0f),
                              call(hush),
                              delay(0.866f),
                              call([this] {
                                showNode(skeleton.find({"PopUp", "popup", "text1"}), false);
                                showNode(skeleton.find({"PopUp", "popup", "text2"}), true);
                              }),
                              delay(0.5f),
                              call([=] { say("sounds/popup/10.mp3"); }),
                              delay(3.0f),
                              call(hush),
                              delay(1.0f),
                              call([this] {
                                stopAllEffect();
                                playEffect(kClose);
                                playOn(popupTimeline, "girlBack1");
                              }),
                              delay(1.0f),
                              call([=, this] { bringIn(skeleton.mainTimeline, "CarCome"); }),
                              delay(1.0f),
                              call([=, this] { bringIn(skeleton.mainTimeline, "GridbtnCome"); }),
                              delay(1.0f),
                              call([this] { playMain("btnBlink", true); })}));
}

bool GamePlaySceneTruckCleaning::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  if (skeleton.chromeTouch(touch)) return false;
  if (gridTouch(touch.location)) return false;
  engine::Vec2 local = toNodeSpace(touch.location);
  if (tickReady && hits(tick, local)) tickTapped();
  if (firstToolReady && canPick(firstTool) && hits(firstTool.button, local)) pickFirstTool();
  if (towelReady && canPick(towel) && hits(towel.button, local)) pickTowel();
  if (dusterReady && canPick(duster) && hits(duster.button, local)) pickDuster();
  return true;
}

// A tab or a page arrow ends the touch's handling (true); a thumbnail is picked and the touch
// goes on to the level's other branches.
bool GamePlaySceneTruckCleaning::gridTouch(engine::Vec2 world) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(world) : -1;
  if (tab >= 0) {
    tabTapped(tab);
    return true;
  }
  if (grid.pageArrows(world)) return true;
  if (engine::Sprite* thumbnail = grid.thumbnailAt(world)) pick(thumbnail);
  return false;
}

void GamePlaySceneTruckCleaning::tabTapped(int tab) {
  grid.selectTab(tab, false);
  showNode(grid.setup.grid, true);
  playMain("GridItemsCome");
  stopAllEffect();
  playEffect(kOpen);
  gridFun();
}

void GamePlaySceneTruckCleaning::pick(engine::Sprite* thumbnail) {
  playEffect(ItemGrid::pickVoice(7));
  int item = thumbnail->tag();
  chosenTexturePath = grid.picture(grid.currentCategory, item);
  updateTexture(grid.currentCategory, chosenTexturePath, thumbnail,
                grid.setup.targets[grid.currentCategory], item);
  gridFunOut();
}

void GamePlaySceneTruckCleaning::gridFun() {
  grid.gridFun();
}

void GamePlaySceneTruckCleaning::updateTexture(int category, const std::string& texturePath,
                                               engine::Sprite* source, engine::Sprite* target,
                                               int itemIndex) {
  grid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arrive(category, texturePath, target, itemIndex, flying);
  });
}

// A tyre dresses both wheels: the rear one takes the item's "B" picture.
void GamePlaySceneTruckCleaning::arrive(int category, const std::string& texturePath,
                                        engine::Sprite* target, int item, engine::Sprite* flying) {
  target->setVisible(true);
  playEffect(ItemGrid::arrivalVoice());
  target->setTexture(texturePath);
  if (category == 0) {
    if (auto* rear = dynamic_cast<engine::Sprite*>(skeleton.find({"car", "tire2"}))) {
      rear->setTexture("Truck/item0/" + std::to_string(item) + "B.png");
      rear->setVisible(true);
    }
  }
  grid.applied[category] = true;
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  playEffect(kCompletion);
  LevelParticles::burst(skeleton.particles.get(kCategories[category].burst));
  flying->removeFromParent();
}

void GamePlaySceneTruckCleaning::tickTapped() {
  stopAllEffect();
  playEffect(kPick);
  tickReady = false;
  stopAllEffect();
  playEffect(kClose);
  playMain("gridButtonsAndItemsOut");
  runAction(engine::sequence({engine::delay(1.5f), engine::call([this] {
                                stopAllEffect();
                                playEffect(kOpen);
                                playMain("GridToolsCome");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                playMain("btn0_0Blink", true);
                                firstToolReady = true;
                              })}));
}

// A tool's button takes a tap only while it is shown: while it is hidden its tool is still on its
// way back, and a pick then would be undone by the pending restore (an invisible tool in the
// finger). The shop sign is picked only until it stands on the roof.
bool GamePlaySceneTruckCleaning::canPick(const Tool& tool) const {
  if (!tool.button || !tool.carried || !tool.button->isVisible()) return false;
  return &tool != &firstTool || !firstToolPlaced || !firstToolPlaced->isVisible();
}

void GamePlaySceneTruckCleaning::pickFirstTool() {
  stopAllEffect();
  playEffect(kPick);
  pauseMain();
  skeleton.pointAt("indi1");
  firstTool.button->setVisible(false);
  firstTool.carried->stopAllActions();  // a glide home still running would pull it from the finger
  firstTool.carried->setVisible(true);
  firstToolActive = true;
}

void GamePlaySceneTruckCleaning::pickTowel() {
  stopAllEffect();
  playEffect(kPick);
  stopAllEffect();
  pauseMain();
  playEffect(kPick);
  towel.carried->stopAllActions();
  towel.carried->setVisible(true);
  towel.button->setVisible(false);
  towelActive = true;
  skeleton.pointAt("indi2");
}

void GamePlaySceneTruckCleaning::pickDuster() {
  stopAllEffect();
  playEffect(kPick);
  duster.carried->stopAllActions();
  duster.carried->setVisible(true);
  duster.button->setVisible(false);
  dusterActive = true;
  skeleton.pointAt("indi3");
}

void GamePlaySceneTruckCleaning::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  if (firstToolActive) {
    carry(firstTool, touch.location);
    if (overlaps(firstTool.carried, firstToolRect)) placeFirstTool();
  }
  if (towelActive) {
    carry(towel, touch.location);
    towelZones.rub(towel.carried, rubCounter, *this);
    if (towelZones.allBelow(kCleanBelow)) towelDone();
  }
  if (dusterActive) {
    carry(duster, touch.location);
    dusterZones.rub(duster.carried, rubCounter, *this);
    if (dusterZones.allBelow(kCleanBelow)) dusterDone();
  }
}

void GamePlaySceneTruckCleaning::carry(Tool& tool, engine::Vec2 world) {
  if (tool.carried && tool.carried->parent())
    tool.carried->setPosition(tool.carried->parent()->toNodeSpace(world));
}

// The sign snaps onto the roof; its drop sound is cut at once.
void GamePlaySceneTruckCleaning::placeFirstTool() {
  skeleton.pauseHint();
  pauseMain();
  stopAllActions();
  stopAllEffect();
  firstTool.carried->setVisible(false);
  showNode(firstToolPlaced, true);
  firstTool.button->setVisible(true);
  playEffect(kDragged);
  stopAllEffect();
  runAction(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                firstToolActive = false;
                                firstToolReady = false;
                                showAndRestart(dynamic_cast<engine::ParticleSystem*>(
                                    skeleton.find({"part1"})));
                              }),
                              engine::delay(0.5f), engine::call([this] {
                                playMain("btn1_0Blink", true);
                                towelReady = true;
                              })}));
}

void GamePlaySceneTruckCleaning::towelDone() {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  towelReady = false;
  towelActive = false;
  towelZones.clearSpots();
  pauseMain();
  playEffect(kDragged);
  towel.carried->runAction(engine::moveTo(1.0f, towel.rest));
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                towel.carried->setVisible(false);
                                towel.button->setVisible(true);
                                playEffect(kCompletion);
                                LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                playMain("btn2_0Blink", true);
                                dusterReady = true;
                              })}));
}

// The closing step: the tools go, the client comes back, and 4.2 s after the last dust the
// level-end popup opens.
void GamePlaySceneTruckCleaning::dusterDone() {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  dusterReady = false;
  dusterActive = false;
  dusterZones.clearSpots();
  pauseMain();
  playEffect(kDragged);
  duster.carried->runAction(engine::moveTo(0.5f, duster.rest));
  runAction(engine::sequence(
      {engine::delay(1.0f), engine::call([this] {
         duster.carried->setVisible(false);
         duster.button->setVisible(true);
         playEffect(kCompletion);
         LevelParticles::burst(skeleton.particles.get(kItemExplosion));
       }),
       engine::delay(1.0f), engine::call([this] {
         stopAllEffect();
         playEffect(kClose);
         playMain("GridToolsOut");
       }),
       engine::delay(0.866f), engine::call([this] {
         stopAllEffect();
         playEffect(kOpen);
         playOn(popupTimeline, "girlCome1");
       }),
       engine::delay(0.866f), engine::call([this] { playOn(girlTimeline, "Breathing", true); }),
       engine::delay(0.5f), engine::call([this] { skeleton.levelEnd(kLevel); })}));
}

void GamePlaySceneTruckCleaning::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  if (firstToolActive) {
    firstToolActive = false;
    letGo(firstTool, 0.5f, "btn0_0Blink", false);
  }
  if (towelActive) {
    towelActive = false;
    letGo(towel, 1.0f, "btn1_0Blink", false);
  }
  if (dusterActive) {
    dusterActive = false;
    letGo(duster, 1.0f, "btn2_0Blink", true);
  }
}

// A tool let go early glides home; half a second later its button is back, blinking. What it has
// already rubbed stays rubbed.
void GamePlaySceneTruckCleaning::letGo(Tool& tool, float back, const char* blink, bool blinkFirst) {
  skeleton.pauseHint();
  stopAllEffect();
  playEffect(kPick);
  tool.carried->runAction(engine::moveTo(back, tool.rest));
  Tool* t = &tool;
  runAction(engine::sequence({engine::delay(0.5f), engine::call([this, t, blink, blinkFirst] {
                                if (blinkFirst) playMain(blink, true);
                                t->carried->setVisible(false);
                                t->button->setVisible(true);
                                if (!blinkFirst) playMain(blink, true);
                              })}));
}

void GamePlaySceneTruckCleaning::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

void GamePlaySceneTruckCleaning::onScreenShot2(bool succeeded, const std::string& path) {
  skeleton.onScreenShot2(succeeded, path);
}

void GamePlaySceneTruckCleaning::playMain(const char* animation, bool loop) {
  playOn(skeleton.mainTimeline, animation, loop);
}

void GamePlaySceneTruckCleaning::pauseMain() {
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
}

// Between steps the hand goes back to its resting frame, where it is hidden.
