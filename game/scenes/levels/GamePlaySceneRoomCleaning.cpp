#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"

#include <algorithm>

#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/HitTest.h"

namespace {

const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";
const char* const kCompletion = "sounds/completion.mp3";
const char* const kItemExplosion = "particles/itemExplosion.plist";
const char* const kFinalBurst = "particles/firsrtsceneCompletion.plist";

// A spot is clean for the step's completion below this opacity.
constexpr int kCleanBelow = 15;

struct SpotNames {
  const char* spot;
  const char* rubbing;
  const char* clean;
  const char* hint;
};
const SpotNames kDusting[] = {{"floordust1", "part1", "part8", "indi1"},
                              {"floordust2", "part2", "part9", "indi2"},
                              {"walldust1", "part3", "part10", "indi3"},
                              {"walldust2", "part4", "part11", "indi4"},
                              {"windowdust3", "part5", "part12", "indi5"}};
const SpotNames kSpraying[] = {{"windowdust1", "part7", "part14", "indi7"},
                               {"windowdust2", "part6", "part13", "indi6"}};

// Per decoration category: the sprite its picture goes to and the burst of its arrival (the
// settings key is "GirlDressUp" + (category + 1)).
struct Decoration {
  const char* target;
  const char* burst;
};
constexpr int kCategoryCount = 4;
const Decoration kDecorations[kCategoryCount] = {
    {"BackWallColor", "particles/dressExplosion3.plist"},
    {"Shelf", "particles/dressExplosion4.plist"},
    {"Sticker", "particles/dressExplosion2.plist"},
    {"Flowers", kItemExplosion}};

}  // namespace

// The three cleaning tools: the duster and the spray rub their spots clean, the brush paints the
// wall once it reaches it (no spots). The spray's panel leaves while it works and comes back with
// it; the brush is taken from itself, its button only shows where it rests.
struct GamePlaySceneRoomCleaning::CleaningTool {
  using L = GamePlaySceneRoomCleaning;
  Step step;
  bool L::*ready;
  bool L::*active;
  const char* takenFrom;  // what the finger presses
  const char* tool;
  const char* button;  // hidden while the tool is out
  engine::Vec2 rest;
  const char* pointer;    // the hint hand's marker once it is taken
  const char* blink;      // the button's blink while the step waits for its tool
  const char* panelOut;   // played as it is taken (the panel makes room), or null
  const char* panelBack;  // brings that panel back once the tool is done or let go
  float letGoSeconds;     // the glide home of a tool let go early
  bool pointAgain;        // the hint points at the brush's target again after a release
  WipeZones L::*spots;    // null: the brush
};

namespace {

using Room = GamePlaySceneRoomCleaning;
const Room::CleaningTool kCleaningTools[] = {
    {Room::Step::Dusting,
     &Room::dustingReady,
     &Room::dustingActive,
     "btn0",
     "dustingbrush",
     "btn0",
     {63.69f, 731.45f},
     "indi1",
     "item0Blink",
     nullptr,
     nullptr,
     1.0f,
     false,
     &Room::dustingSpots},
    {Room::Step::Spraying,
     &Room::sprayReady,
     &Room::sprayActive,
     "btn1",
     "windhowspray",
     "btn1",
     {69.58f, 510.77f},
     "indi2",
     "item1Blink",
     "GridOut",
     "GridCome",
     1.0f,
     false,
     &Room::spraySpots},
    {Room::Step::Painting,
     &Room::paintReady,
     &Room::paintActive,
     "colorbrush",
     "colorbrush",
     "btn2",
     {84.29f, 310.87f},
     "indi3",
     "item2Blink",
     nullptr,
     nullptr,
     0.5f,
     true,
     nullptr},
};

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneRoomCleaning::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneRoomCleaning> GamePlaySceneRoomCleaning::create() {
  return engine::createInit<GamePlaySceneRoomCleaning>();
}

bool GamePlaySceneRoomCleaning::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = "RoomCleaning.csb";
  setup.resetKeys.assign(std::begin(keys::GirlDressUp), std::end(keys::GirlDressUp));
  setup.extraParticles = {{kFinalBurst, 5}};
  setup.captureHidden = {"Indication", "ItemsGrid2", "Grid", "btn_0", "btn_1", "btn_2", "btn_3"};
  if (!initLevel(setup)) return false;
  buildContent();
  buildSpots();
  buildGrid();
  setSceneScale(this);
  return true;
}

void GamePlaySceneRoomCleaning::buildContent() {
  skeleton.attachHint("Indication", "RoomCleaningIndication.csb");
  engine::Node* client = node("Girl");
  popupTimeline = skeleton.attachTimeline(client, "roomCleaningPopups.csb");
  girlTimeline = skeleton.attachTimeline(skeleton.find({"Girl", "girl"}), "roomCleaningGirl.csb");
  machineTimeline = skeleton.attachTimeline(node("StichingMachine"), "StichingMchine.csb");
  // The effect nodes stay quiet until a step shows and restarts them.
  for (int i = 1; i <= 25; ++i) {
    if (engine::ParticleSystem* p = effect("part" + std::to_string(i))) p->stopSystem();
  }
  playOn(girlTimeline, "breathing", true);
}

// Each spot is its own zone: the tool is tested against the dirt itself.
void GamePlaySceneRoomCleaning::buildSpots() {
  auto spots = [this](const auto& names) {
    WipeZones out;
    for (const SpotNames& n : names) {
      engine::Node* spot = node(n.spot);
      out.zones.push_back(
          {spot, spot, effect(n.rubbing), effect(n.clean), skeleton.find({"Indication", n.hint})});
    }
    return out;
  };
  dustingSpots = spots(kDusting);
  spraySpots = spots(kSpraying);
  spraySpots.rubSound = "sounds/spa/shower.mp3";
  spraySpots.shownWhileRubbing = skeleton.find({"windhowspray", "sprayParticle"});
}

void GamePlaySceneRoomCleaning::buildGrid() {
  ItemGrid::Setup g;
  g.grid = node("Grid");
  for (int c = 0; c < kCategoryCount; ++c) {
    g.tabs.push_back(node(("btn_" + std::to_string(c)).c_str()));
    g.targets.push_back(dynamic_cast<engine::Sprite*>(node(kDecorations[c].target)));
  }
  g.categoryCount = kCategoryCount;
  g.pageCount = 3;
  g.slotsPerPage = 4;
  g.slotPositions = {{83.26f, 72.87f}, {209.27f, 72.87f}, {328.25f, 72.87f}, {442.38f, 72.87f}};
  g.folderPrefix = "roomdecoration/item";
  g.shakeArrows = true;
  grid.build(*this, g);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);
}

engine::ParticleSystem* GamePlaySceneRoomCleaning::effect(const std::string& name) const {
  return dynamic_cast<engine::ParticleSystem*>(skeleton.find({name.c_str()}));
}

void GamePlaySceneRoomCleaning::burstEffect(const std::string& name) {
  engine::ParticleSystem* p = effect(name);
  setShown(p, true);
  LevelParticles::burst(p);
}

void GamePlaySceneRoomCleaning::play(const char* animation, bool loop) {
  playOn(skeleton.mainTimeline, animation, loop);
}

// Between steps the hand goes back to its first frame, where it shows nothing, and stays there.
void GamePlaySceneRoomCleaning::pickUp(engine::Node* tool, engine::Vec2 rest) {
  if (pendingReturn_) stopAction(pendingReturn_.get());
  pendingReturn_ = nullptr;
  if (!tool) return;
  tool->stopAllActions();  // a glide home or a shake would pull it away from the finger
  tool->setPosition(rest);
  carried_.pickUp(tool);
}

void GamePlaySceneRoomCleaning::afterRelease(LevelSkeleton::Cues script) {
  pendingReturn_ = engine::RefPtr<engine::Action>(skeleton.cues(std::move(script)));
}

void GamePlaySceneRoomCleaning::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  intro();
}

std::vector<std::string> GamePlaySceneRoomCleaning::stepNames() const {
  std::vector<std::string> names = {"intro",      "dusting", "spraying", "painting",
                                    "decorating", "machine", "sewing",   "fabrics"};
  for (int i = 1; i <= static_cast<int>(shelfItemReady.size()); ++i)
    names.push_back("shelf " + std::to_string(i));
  names.push_back("measuring");
  return names;
}

void GamePlaySceneRoomCleaning::open(Step step) {
  switch (step) {
    case Step::Intro:
    case Step::Decorating:
      break;
    case Step::Dusting:
    case Step::Spraying:
    case Step::Painting:
      for (const CleaningTool& row : kCleaningTools) {
        if (row.step == step) this->*row.ready = true;
      }
      break;
    case Step::Machine:
      machineButtonReady = true;
      break;
    case Step::Sewing:
      sewingReady = true;
      break;
    case Step::Fabrics:
      clothButtonReady = true;
      break;
    case Step::Measuring:
      measureButtonReady = true;
      break;
    default:  // a shelf object
      shelfItemReady[static_cast<int>(step) - static_cast<int>(Step::Shelf1)] = true;
      break;
  }
  step_ = std::max(step_, step);
}

int GamePlaySceneRoomCleaning::shelfIndex() const {
  if (step_ < Step::Shelf1 || step_ > Step::Shelf6) return -1;
  return static_cast<int>(step_) - static_cast<int>(Step::Shelf1);
}

// The client comes in and asks for her room to be cleaned, leaves, and the tool panel comes in.
void GamePlaySceneRoomCleaning::intro() {
  skeleton.cues({{0.5f, [this] { clientComes(); }},
                 {2.33f, [this] { clientSays("sounds/popup/0.mp3"); }},
                 {5.0f, [this] { clientHushes(); }},
                 {1.0f, [this] { clientLeaves(); }},
                 {0.866f, [this] { panelIn("GridCome"); }},
                 {1.5f, [this] { openTool(kCleaningTools[0]); }}});
}

void GamePlaySceneRoomCleaning::clientComes() {
  skeleton.stopEffectsAndPlay(kOpen);
  playOn(popupTimeline, "girlCome1");
  playOn(girlTimeline, "Breathing", true);
}

void GamePlaySceneRoomCleaning::clientSays(const char* voice) {
  skeleton.stopEffectsAndPlay(voice);
  playOn(popupTimeline, "popupCome1");
  playOn(girlTimeline, "speaking", true);
}

void GamePlaySceneRoomCleaning::clientHushes() {
  if (girlTimeline) girlTimeline->pause();
  skeleton.stopEffectsAndPlay(kClose);
  playOn(popupTimeline, "popupBack1");
}

void GamePlaySceneRoomCleaning::clientLeaves() {
  skeleton.stopEffectsAndPlay(kClose);
  playOn(popupTimeline, "girlBack1");
}

void GamePlaySceneRoomCleaning::panelIn(const char* animation) {
  skeleton.stopEffectsAndPlay(kOpen);
  play(animation);
}

// The cleaning tools answer in their own steps only; the grid, the tick (out of reach until the
// decoration panel is in) and the sewing corner's fabric panels answer whenever they are touched.
bool GamePlaySceneRoomCleaning::touchBegan(const engine::Touch& touch) {
  if (const CleaningTool* row = cleaningTool()) {
    if (this->*row->ready && hitsNode(node(row->takenFrom), touch.location)) takeTool(*row);
  }
  if (gridTouch(touch)) return false;  // a tab or a page arrow ends the handling
  if (tickReady && hitsNode(node("tick"), touch.location)) decorationHandOver();
  cornerTouch(touch);
  return true;
}

const GamePlaySceneRoomCleaning::CleaningTool* GamePlaySceneRoomCleaning::cleaningTool() const {
  for (const CleaningTool& row : kCleaningTools) {
    if (row.step == step_) return &row;
  }
  return nullptr;
}

// The tool's button blinks and can be taken.
void GamePlaySceneRoomCleaning::openTool(const CleaningTool& row) {
  play(row.blink, true);
  open(row.step);
}

void GamePlaySceneRoomCleaning::takeTool(const CleaningTool& row) {
  pickUp(node(row.tool), row.rest);
  if (row.panelOut) play(row.panelOut);
  skeleton.stopEffectsAndPlay(kOpen);
  setShown(node(row.tool), true);
  setShown(node(row.button), false);
  this->*row.active = true;
  skeleton.pointAt(row.pointer);
}

bool GamePlaySceneRoomCleaning::gridTouch(const engine::Touch& touch) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(touch.location) : -1;
  if (tab >= 0) {
    grid.selectTab(tab, true);
    setShown(grid.setup.grid, true);
    play("DownGridCome");
    playEffect(kOpen);
    gridFun();
    return true;
  }
  if (grid.pageArrows(touch.location)) return true;
  if (ItemGrid::Pick pick = grid.pickAt(touch.location, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
  return false;
}

void GamePlaySceneRoomCleaning::touchMoved(const engine::Touch& touch) {
  if (const CleaningTool* row = cleaningTool()) {
    if (this->*row->active) cleaningMove(*row, touch);
  }
  cornerMove(touch);
}

// One move of a cleaning tool: the spots under it are rubbed, and once every one of them counts
// as clean the step is done; the brush is done when it reaches the wall.
void GamePlaySceneRoomCleaning::cleaningMove(const CleaningTool& row, const engine::Touch& touch) {
  carried_.follow(touch.location);
  if (!row.spots) {
    if (overlaps(node(row.tool), node("Sticker"))) paintComplete();
    return;
  }
  WipeZones& spots = this->*row.spots;
  spots.rub(node(row.tool), rubCounter, *this);
  if (spots.allBelow(kCleanBelow)) rubbedClean(row);
}

// The spots are wiped for good, the tool glides home, and a second later its button is back with
// the completion; a second after that the next tool's button blinks.
void GamePlaySceneRoomCleaning::rubbedClean(const CleaningTool& row) {
  skeleton.pauseHint();
  if (row.panelBack) play(row.panelBack);
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  this->*row.ready = this->*row.active = false;
  (this->*row.spots).clearSpots();
  // Without a panel coming back, the main timeline stops on the button's blink.
  if (!row.panelBack && skeleton.mainTimeline) skeleton.mainTimeline->pause();
  playEffect(kClose);
  carried_.drop();
  if (engine::Node* tool = node(row.tool)) tool->runAction(engine::moveTo(1.0f, row.rest));
  const CleaningTool* r = &row;
  skeleton.cues({{1.0f,
                  [this, r] {
                    setShown(node(r->tool), false);
                    setShown(node(r->button), true);
                    skeleton.stopEffectsAndPlay(kCompletion);
                    LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                  }},
                 {1.0f, [this, r] { openTool(*(r + 1)); }}});
}

// The brush has reached the wall: it paints, goes home, and the decoration panel comes in.
void GamePlaySceneRoomCleaning::paintComplete() {
  // Effects stop before the drop sound, not after it, so that the sound is heard.
  skeleton.stopEffectsAndPlay("sounds/item-dragged.mp3");
  skeleton.pauseHint();
  stopAllActions();
  paintReady = paintActive = false;
  carried_.drop();
  engine::Node* brush = node("colorbrush");
  setShown(brush, false);
  play("colorbrushAni");
  skeleton.cues({{1.0f, [this] {
                    setShown(node("colorbrush_0"), false);
                    setShown(node("colorbrush"), false);
                  }}});
  rubCounter = 0;
  if (brush) brush->runAction(engine::moveTo(0.5f, kCleaningTools[2].rest));
  setShown(brush, false);
  setShown(node("btn2"), true);
  skeleton.cues({{0.5f, [this] { burstEffect("part15"); }},
                 {0.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kCompletion);
                    LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                  }},
                 {0.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    play("GridOut");
                  }},
                 {1.0f, [this] { panelIn("Grid2come"); }},
                 {1.0f, [this] { play("btn_I_Blink", true); }}});
}

void GamePlaySceneRoomCleaning::touchEnded() {
  if (const CleaningTool* row = cleaningTool()) {
    if (this->*row->active) {
      this->*row->active = false;
      letGoTool(*row);
    }
  }
  cornerRelease();
}

// A tool let go before its step is done goes home; the spots keep what was rubbed off them. The
// spray's panel comes back first, and its button blinks once the panel is in.
void GamePlaySceneRoomCleaning::letGoTool(const CleaningTool& row) {
  skeleton.stopEffectsAndPlay(kClose);
  skeleton.pauseHint();
  carried_.drop();
  if (engine::Node* n = node(row.tool)) n->runAction(engine::moveTo(row.letGoSeconds, row.rest));
  const CleaningTool* r = &row;
  auto back = [this, r] {
    play(r->blink, true);
    setShown(node(r->tool), false);
    setShown(node(r->button), true);
    if (r->pointAgain) skeleton.pointAt(r->pointer);
  };
  if (row.panelBack) {
    afterRelease({{0.5f, [this, r] { play(r->panelBack); }}, {1.0f, back}});
  } else {
    afterRelease({{0.5f, back}});
  }
}

// The "tick": the decoration panel goes, the client comes back and asks for the sewing, and the
// sewing corner's tools come in.
void GamePlaySceneRoomCleaning::decorationHandOver() {
  stopAllEffect();
  stopAllActions();
  playEffect("sounds/selection.mp3");
  // Decorating is over: a tab tapped while the panel leaves would bring the thumbnails back for
  // the rest of the level.
  grid.gridTabsEnabled = false;
  skeleton.cues({{1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    play("DownGridOut");
                  }},
                 {0.866f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    play("Grid2Out");
                  }},
                 {0.866f, [this] { clientComes(); }},
                 {2.33f,
                  [this] {
                    setShown(skeleton.find({"Girl", "popup", "text1"}), false);
                    setShown(skeleton.find({"Girl", "popup", "text2"}), true);
                  }},
                 {0.5f, [this] { clientSays("sounds/popup/1.mp3"); }},
                 {3.0f, [this] { clientHushes(); }},
                 {1.0f, [this] { clientLeaves(); }},
                 {0.866f, [this] { panelIn("grid3Come"); }},
                 {0.866f, [this] {
                    play("machineBtnBlink", true);
                    open(Step::Machine);
                  }}});
}

void GamePlaySceneRoomCleaning::gridFun() {
  grid.gridFun();
}

void GamePlaySceneRoomCleaning::updateTexture(int category, const std::string& texturePath,
                                              engine::Sprite* source, engine::Sprite* target,
                                              int itemIndex) {
  grid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arrive(category, texturePath, target, itemIndex, flying);
  });
}

void GamePlaySceneRoomCleaning::arrive(int category, const std::string& texturePath,
                                       engine::Sprite* target, int item, engine::Sprite* flying) {
  if (target) {
    target->setVisible(true);
    playEffect(ItemGrid::arrivalVoice());
    target->setTexture(texturePath);
  }
  grid.applied[category] = true;
  open(Step::Decorating);
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  playEffect(kCompletion);
  LevelParticles::burst(skeleton.particles.get(kDecorations[category].burst));
  flying->removeFromParent();
}
