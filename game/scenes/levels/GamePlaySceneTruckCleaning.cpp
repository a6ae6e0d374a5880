#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"

#include <iterator>
#include <utility>

#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/HitTest.h"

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

void showAndRestart(engine::ParticleSystem* effect) {
  if (!effect) return;
  effect->setVisible(true);
  effect->resetSystem();
}

}  // namespace

// The three tool steps, alike but for these: the sign is dropped on the roof (no zones), the two
// cloths rub their zones clean. The differences in the pick (a second pick sound for the towel, the
// duster leaving the main timeline running) and in the release are the content's own pacing.
struct GamePlaySceneTruckCleaning::ToolStep {
  using L = GamePlaySceneTruckCleaning;
  Step step;
  Tool L::*tool;
  bool L::*ready;
  bool L::*active;
  WipeZones L::*zones;  // null: the tool is dropped onto firstToolRect instead
  const char* blink;    // the button's blink while the step waits for its tool
  const char* pointer;  // the hint hand's marker once the tool is taken
  int pickSounds;
  bool pausesMain;
  float letGoSeconds;  // the glide home of a tool let go early
  bool blinkFirst;     // the blink restarts before the button is back, not after
  float homeSeconds;   // the glide home once the spots are clean
};

namespace {

using Truck = GamePlaySceneTruckCleaning;
const Truck::ToolStep kToolSteps[] = {
    {Truck::Step::ShopSign, &Truck::firstTool, &Truck::firstToolReady, &Truck::firstToolActive,
     nullptr, "btn0_0Blink", "indi1", 1, true, 0.5f, false, 0},
    {Truck::Step::Towel, &Truck::towel, &Truck::towelReady, &Truck::towelActive, &Truck::towelZones,
     "btn1_0Blink", "indi2", 2, true, 1.0f, false, 1.0f},
    {Truck::Step::Duster, &Truck::duster, &Truck::dusterReady, &Truck::dusterActive,
     &Truck::dusterZones, "btn2_0Blink", "indi3", 1, false, 1.0f, true, 0.5f},
};

// The row of a tool step, or null in the steps before the tools.
const Truck::ToolStep* rowOf(Truck::Step step) {
  for (const Truck::ToolStep& row : kToolSteps) {
    if (row.step == step) return &row;
  }
  return nullptr;
}

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneTruckCleaning::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneTruckCleaning> GamePlaySceneTruckCleaning::create() {
  return engine::createInit<GamePlaySceneTruckCleaning>();
}

bool GamePlaySceneTruckCleaning::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = "TruckCleaning.csb";
  setup.resetKeys.assign(std::begin(keys::GirlDressUp), std::end(keys::GirlDressUp));
  setup.captureHidden = {"Indication", "btn0", "btn1", "btn2"};
  if (!initLevel(setup)) return false;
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

void GamePlaySceneTruckCleaning::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  intro();
}

std::vector<std::string> GamePlaySceneTruckCleaning::stepNames() const {
  return {"intro", "dressing the truck", "shop sign", "towel", "duster"};
}

// Two speech bubbles, the client leaves, the truck drives in, then the picker's tabs: 13.7 s.
void GamePlaySceneTruckCleaning::intro() {
  skeleton.cues({{0.5f, [this] { bringIn(popupTimeline, "girlCome1"); }},
                 {0.866f, [this] { say("sounds/popup/9.mp3"); }},
                 {4.0f, [this] { hush(); }},
                 {0.866f,
                  [this] {
                    showNode(skeleton.find({"PopUp", "popup", "text1"}), false);
                    showNode(skeleton.find({"PopUp", "popup", "text2"}), true);
                  }},
                 {0.5f, [this] { say("sounds/popup/10.mp3"); }},
                 {3.0f, [this] { hush(); }},
                 {1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    playOn(popupTimeline, "girlBack1");
                  }},
                 {1.0f, [this] { bringIn(skeleton.mainTimeline, "CarCome"); }},
                 {1.0f, [this] { bringIn(skeleton.mainTimeline, "GridbtnCome"); }},
                 {1.0f, [this] { playMain("btnBlink", true); }}});
}

void GamePlaySceneTruckCleaning::say(const char* voice) {
  skeleton.stopEffectsAndPlay(voice);
  playOn(popupTimeline, "popupCome1");
  playOn(girlTimeline, "speaking", true);
}

void GamePlaySceneTruckCleaning::hush() {
  skeleton.stopEffectsAndPlay(kClose);
  if (girlTimeline) girlTimeline->pause();
  playOn(popupTimeline, "popupBack1");
}

void GamePlaySceneTruckCleaning::bringIn(engine::Timeline* timeline, const char* animation) {
  skeleton.stopEffectsAndPlay(kOpen);
  playOn(timeline, animation);
}

// The tick waits from the start (it is out of reach until the picker comes in); each tool's button
// is taken in its own step only.
bool GamePlaySceneTruckCleaning::touchBegan(const engine::Touch& touch) {
  if (gridTouch(touch.location)) return false;
  engine::Vec2 at = touch.location;
  switch (step_) {
    case Step::Intro:
    case Step::Dressing:
      if (tickReady && hitsNode(tick, at)) tickTapped();
      break;
    default:
      if (const ToolStep* row = rowOf(step_)) {
        const Tool& tool = this->*row->tool;
        if (this->*row->ready && canPick(tool) && hitsNode(tool.button, at)) pick(*row);
      }
      break;
  }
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
  if (ItemGrid::Pick pick = grid.pickAt(world, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
  return false;
}

void GamePlaySceneTruckCleaning::tabTapped(int tab) {
  grid.selectTab(tab, false);
  showNode(grid.setup.grid, true);
  playMain("GridItemsCome");
  skeleton.stopEffectsAndPlay(kOpen);
  gridFun();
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
  if (step_ == Step::Intro) step_ = Step::Dressing;
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  playEffect(kCompletion);
  LevelParticles::burst(skeleton.particles.get(kCategories[category].burst));
  flying->removeFromParent();
}

void GamePlaySceneTruckCleaning::tickTapped() {
  skeleton.stopEffectsAndPlay(kPick);
  tickReady = false;
  skeleton.stopEffectsAndPlay(kClose);
  playMain("gridButtonsAndItemsOut");
  skeleton.cues({{1.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    playMain("GridToolsCome");
                  }},
                 {0.866f, [this] { openStep(kToolSteps[0]); }}});
}

// The step's button blinks and can be taken.
void GamePlaySceneTruckCleaning::openStep(const ToolStep& row) {
  playMain(row.blink, true);
  this->*row.ready = true;
  step_ = row.step;
}

// A tool's button takes a tap only while it is shown: while it is hidden its tool is still on its
// way back, and a pick then would be undone by the pending restore (an invisible tool in the
// finger). The shop sign is picked only until it stands on the roof.
bool GamePlaySceneTruckCleaning::canPick(const Tool& tool) const {
  if (!tool.button || !tool.carried || !tool.button->isVisible()) return false;
  return &tool != &firstTool || !firstToolPlaced || !firstToolPlaced->isVisible();
}

void GamePlaySceneTruckCleaning::pick(const ToolStep& row) {
  Tool& tool = this->*row.tool;
  for (int i = 0; i < row.pickSounds; ++i)
    skeleton.stopEffectsAndPlay(kPick);
  if (row.pausesMain) pauseMain();
  skeleton.pointAt(row.pointer);
  tool.button->setVisible(false);
  tool.carried->stopAllActions();  // a glide home still running would pull it from the finger
  tool.carried->setVisible(true);
  drag_.pickUp(tool.carried);
  drag_.home = tool.rest;  // not where a glide home left it
  this->*row.active = true;
}

void GamePlaySceneTruckCleaning::touchMoved(const engine::Touch& touch) {
  const ToolStep* row = rowOf(step_);
  if (!row || !(this->*row->active)) return;
  drag_.follow(touch.location);
  if (!row->zones) {
    if (overlaps(firstTool.carried, firstToolRect)) placeFirstTool();
    return;
  }
  WipeZones& zones = this->*row->zones;
  zones.rub(drag_.tool, rubCounter, *this);
  if (zones.allBelow(kCleanBelow)) rubbedClean(*row);
}

// The sign snaps onto the roof; its drop sound is cut at once. It stays in the finger, hidden,
// until the step closes half a second later.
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
  skeleton.cues({{0.5f,
                  [this] {
                    firstToolActive = false;
                    firstToolReady = false;
                    showAndRestart(dynamic_cast<engine::ParticleSystem*>(skeleton.find({"part1"})));
                  }},
                 {0.5f, [this] { openStep(kToolSteps[1]); }}});
}

// The cloth's spots are clean: it glides home, and a second later its button is back with the
// completion; the towel then hands over to the duster, the duster closes the level.
void GamePlaySceneTruckCleaning::rubbedClean(const ToolStep& row) {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  this->*row.ready = false;
  this->*row.active = false;
  (this->*row.zones).clearSpots();
  pauseMain();
  playEffect(kDragged);
  drag_.returnHome(row.homeSeconds);
  const ToolStep* r = &row;
  LevelSkeleton::Cues script = {{1.0f, [this, r] {
                                   Tool& tool = this->*r->tool;
                                   tool.carried->setVisible(false);
                                   tool.button->setVisible(true);
                                   playEffect(kCompletion);
                                   LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                                 }}};
  if (r + 1 < std::end(kToolSteps)) {
    script.push_back({1.0f, [this, r] { openStep(*(r + 1)); }});
  } else {
    for (LevelSkeleton::Cue& cue : closing())
      script.push_back(std::move(cue));
  }
  skeleton.cues(std::move(script));
}

// The tools go, the client comes back, and 4.2 s after the last dust the level-end popup opens.
LevelSkeleton::Cues GamePlaySceneTruckCleaning::closing() {
  return {{1.0f,
           [this] {
             skeleton.stopEffectsAndPlay(kClose);
             playMain("GridToolsOut");
           }},
          {0.866f,
           [this] {
             skeleton.stopEffectsAndPlay(kOpen);
             playOn(popupTimeline, "girlCome1");
           }},
          {0.866f, [this] { playOn(girlTimeline, "Breathing", true); }},
          {0.5f, [this] { skeleton.levelEnd(kLevel); }}};
}

void GamePlaySceneTruckCleaning::touchEnded() {
  const ToolStep* row = rowOf(step_);
  if (!row || !(this->*row->active)) return;
  this->*row->active = false;
  letGo(*row);
}

// A tool let go early glides home; half a second later its button is back, blinking. What it has
// already rubbed stays rubbed.
void GamePlaySceneTruckCleaning::letGo(const ToolStep& row) {
  skeleton.pauseHint();
  skeleton.stopEffectsAndPlay(kPick);
  drag_.returnHome(row.letGoSeconds);
  const ToolStep* r = &row;
  skeleton.cues({{0.5f, [this, r] {
                    Tool& tool = this->*r->tool;
                    if (r->blinkFirst) playMain(r->blink, true);
                    tool.carried->setVisible(false);
                    tool.button->setVisible(true);
                    if (!r->blinkFirst) playMain(r->blink, true);
                  }}});
}

void GamePlaySceneTruckCleaning::playMain(const char* animation, bool loop) {
  playOn(skeleton.mainTimeline, animation, loop);
}

void GamePlaySceneTruckCleaning::pauseMain() {
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
}
