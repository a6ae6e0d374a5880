/*
 * Runs the level in which a boy's trousers are sewn and trimmed and he is then dressed in tie,
 * coat and shoes. init() looks up the nodes and fills three item grids, the entry plays a talk,
 * and from then on step_ decides which tool answers a touch. A finished action clears its own
 * active flag, plays a chain of timed cues and lets the last cue set the next flag and open the
 * next step, so the finished tool cannot be started again meanwhile. The last three steps share
 * the table in pickerSteps(), and the tick of the shoes ends the level.
 */
#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"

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

// Null both when the path leads nowhere and when the node found is not a sprite, so a target list
// built from this can hold nulls.
engine::Sprite* spriteUnder(engine::Node* n, std::initializer_list<const char*> path) {
  return dynamic_cast<engine::Sprite*>(childAt(n, path));
}

// Accepts null, so a node missing from the scene file costs only its own picture and not the whole
// step.
void show(engine::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

// Builds the numbered names of the scene file: numbered("threadcutter", 2, "btn1") gives
// "threadcutter2btn1".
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

// The order matters: findContent() searches the tree that initLevel() has set up, and buildGrids()
// uses btn3 and btn4 as tabs, which findContent() has to have found.
bool GamePlaySceneBoyDressMaking::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = kNodeFile;
  setup.sceneTurn = 5;
  setup.resetKeys.assign(std::begin(keys::GroomDressUp), std::end(keys::GroomDressUp));
  setup.captureHidden = {"Indication", "btn3", "btn4", "btn_1", "btn_2", "btn_3", "btn_4"};
  if (!initLevel(setup)) return false;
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
    // The temporary string behind c_str() lives until the end of the statement, long enough for
    // the lookup but not for keeping the pointer.
    cutters[n - 1] = skeleton.find({numbered("threadcutter", n, "btn1").c_str()});
    // The numbers are shifted by one because the plain "rect" belongs to the cloth: cutter 1 is
    // tested against "rect2" and cutter 4 against "rect5".
    cutterRects[n - 1] = skeleton.find({numbered("rect", n + 1).c_str()});
    threads[n - 1] = childAt(body, {"threadsbone", numbered("thread", n).c_str()});
  }
  for (int i = 0; i < 5; ++i) {
    // The first sparkle celebrates the sewn trousers and the other four the cut threads, so thread
    // n uses sparkles[n] and not n - 1.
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
  // The coat's only tab is the same node as its step button, and so is the shoes' (btn4). One tap
  // can therefore open the picker and select the tab.
  coat.tabs = {btn3};
  coat.categoryCount = 1;
  coat.pageCount = 3;
  coat.slotsPerPage = 4;
  coat.slotPositions = sideSlots;
  coat.folderPrefix = "boyDressUp/item";
  // The coat body comes first and the other pieces follow in the order of kCoatPieces.
  // arriveCoat() pairs the two lists by index, so changing the order in one place alone would put
  // a sleeve's picture on the wrong arm.
  coat.targets = {spriteUnder(body, {"CoatBone", "coat"}),
                  spriteUnder(body, {"leftshoulderCoatBone", "leftshoulder"}),
                  spriteUnder(body, {"RightshoulderCoatbone", "RightShoulder"}),
                  spriteUnder(body, {"leftshoulderCoatBone", "leftarm"}),
                  spriteUnder(body, {"RightshoulderCoatbone", "rightarm"})};
  coatGrid.build(*this, coat);

  // Starts as a copy of the coat's setup and keeps its single category, 3 pages of 4 slots and
  // slot positions; only the grid, tab, folder and targets are replaced. A later change to the
  // coat's layout reaches the shoes too.
  ItemGrid::Setup shoes = coat;
  shoes.grid = skeleton.find({"GridShoes"});
  shoes.tabs = {btn4};
  shoes.folderPrefix = "shoesboy/item";
  // The left shoe must stay first: it gets the picked picture, while arriveShoes() dresses index 1
  // with the matching right one.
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

void GamePlaySceneBoyDressMaking::entered() {
  // The step animations get a timeline of their own, which playStep() uses; the intro's
  // "GridComees" goes to the skeleton's main timeline instead.
  stepTimeline = skeleton.attachTimeline(skeleton.main, kNodeFile);
  engine::Node* curtain = skeleton.find({"curtain"});
  curtainTimeline = skeleton.attachTimeline(curtain, "curtianboydressmaking.csb");
  playOn(curtainTimeline, "ani", true);
}

// The girl and the boy come in and talk, the boy stays, the tool column comes in and the cloth
// button starts blinking: 15.4 s in all.
void GamePlaySceneBoyDressMaking::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  // Captures only this and is copied into each cue, since the cues run long after this function
  // and its locals are gone.
  auto popup = [this](const char* effect, const char* animation) {
    skeleton.stopEffectsAndPlay(effect);
    playOn(popupTimeline, animation);
  };
  // Each delay counts from the cue before it, so the cues fall at 0.5, 1.5, 6.5, 7.5, 11.5, 12.5,
  // 13.5, 14.366 and 15.366 s. Lengthening one moves all that follow.
  skeleton.cues({{0.5f, [popup] { popup("sounds/pop_up_open.mp3", "GirlBoyCome"); }},
                 {1, [popup] { popup("sounds/popup/7.mp3", "popupBoyCome"); }},
                 {5, [popup] { popup("sounds/pop_up_close.mp3", "popupBoyBack"); }},
                 {1,
                  [this, popup] {
                    popup("sounds/popup/8.mp3", "popupGirlCome");
                    playOn(girlTimeline, "speaking", true);
                  }},
                 {4,
                  [this, popup] {
                    popup("sounds/pop_up_close.mp3", "popupGirlBack");
                    if (girlTimeline) girlTimeline->pause();
                  }},
                 {1, [popup] { popup("sounds/pop_up_close.mp3", "GirlBoyBack"); }},
                 {1, [popup] { popup("sounds/pop_up_open.mp3", "BoyCome"); }},
                 {kStep,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    playOn(skeleton.mainTimeline, "GridComees");
                  }},
                 {1, [this] {
                    playStep("btn0Blink", true);
                    // The cloth answers only with both set: the flag says the tool is ready, the
                    // step routes the touch to it.
                    clothStepActive = true;
                    openStep(Step::Cloth);
                  }}});
}

std::vector<std::string> GamePlaySceneBoyDressMaking::stepNames() const {
  return {"intro",    "cloth",    "machine", "thread 1", "thread 2",
          "thread 3", "thread 4", "tie",     "coat",     "shoes"};
}

// Steps only open forward.
void GamePlaySceneBoyDressMaking::openStep(Step next) {
  // A request for the current or an earlier step is ignored, so a late cue cannot throw the level
  // back.
  if (next > step_) step_ = next;
}

// The number of the thread cutter in use, 1 to 4, or 0 outside the thread steps: Thread3 gives 3,
// while the tie step right after Thread4 gives 5 and so 0. It needs the four thread steps to be
// consecutive in Step.
int GamePlaySceneBoyDressMaking::cutter() const {
  int n = static_cast<int>(step_) - static_cast<int>(Step::Thread1) + 1;
  return n >= 1 && n <= 4 ? n : 0;
}

void GamePlaySceneBoyDressMaking::playStep(const std::string& animation, bool loop) {
  playOn(stepTimeline, animation, loop);
}

// ---------------------------------------------------------------- touch down

// Per picker: the step it belongs to, its button and the animations that bring it in (then the
// hint, or for the tie its tick moved into reach), its tick and the animations that take it out
// and bring the next step's button in.
struct GamePlaySceneBoyDressMaking::PickerStep {
  Picker picker;
  Step step;
  // Members are named by pointer to member, not by address, so a single static table serves
  // whichever scene object is running.
  engine::Node* GamePlaySceneBoyDressMaking::*button;
  bool GamePlaySceneBoyDressMaking::*buttonActive;
  const char* out;
  // Seconds between the start of the "out" animation and the "come" animation.
  float comeAfter;
  const char* come;
  const char* hint;
  engine::Node* GamePlaySceneBoyDressMaking::*tick;
  bool GamePlaySceneBoyDressMaking::*tickActive;
  const char* tickOut;
  const char* nextCome;  // null for the last picker: the level ends
  const char* nextBlink;
  bool GamePlaySceneBoyDressMaking::*nextButtonActive;
};

const std::array<GamePlaySceneBoyDressMaking::PickerStep, 3>&
GamePlaySceneBoyDressMaking::pickerSteps() {
  using B = GamePlaySceneBoyDressMaking;
  // The rows stand in playing order, which is also the order in which touchBegan() asks them.
  // closePicker() opens the step numbered one higher than the row's, so Tie, Coat and Shoes must
  // follow one another in Step as well.
  static const std::array<PickerStep, 3> rows = {{
      {Picker::Tie, Step::Tie, &B::btn2, &B::tieButtonActive, "gridout", kStep, "btn2GridCome",
       nullptr, &B::tick1, &B::tieTickActive, "btn2GridOut", "GridfirstCome", "btn3Blink",
       &B::coatButtonActive},
      {Picker::Coat, Step::Coat, &B::btn3, &B::coatButtonActive, "GridOut", 1, "gridCoatCome",
       "indi8", &B::coatTick, &B::coatTickActive, "gridCoatOut", "gridComeees", "btn4Blink",
       &B::shoesButtonActive},
      {Picker::Shoes, Step::Shoes, &B::btn4, &B::shoesButtonActive, "GridOtts", 1, "gridShoesCome",
       "indi9", &B::shoesTick, &B::shoesTickActive, "gridshoesOut", nullptr, nullptr, nullptr},
  }};
  return rows;
}

bool GamePlaySceneBoyDressMaking::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  bool onHome = hitsNode(skeleton.home, touch.location);
  // Home leaves for the hub; a capture tap goes on with the steps below.
  if (skeleton.chromeTouch(touch) && onHome) return false;
  return touchBegan(touch);
}

// The step's own button or tool first; then each picker in turn, whose grid and tick answer in
// every step (the tie's tick from the start: it is out of reach until its picker brings it in).
bool GamePlaySceneBoyDressMaking::touchBegan(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  stepTouch(world);
  for (const PickerStep& row : pickerSteps()) {
    if (step_ == row.step && this->*row.buttonActive && hitsNode(this->*row.button, world))
      openPicker(row);
    // A tab or page arrow uses up the touch, and the remaining pickers are not asked. A picked
    // item does not: the loop goes on to the ticks and the later rows.
    if (pickerTouch(row.picker, world)) return false;
    if (this->*row.tickActive && hitsNode(this->*row.tick, world)) closePicker(row);
  }
  return true;
}

// Between two steps (the step's flag cleared, the next not yet open) nothing here answers.
void GamePlaySceneBoyDressMaking::stepTouch(engine::Vec2 world) {
  switch (step_) {
    case Step::Cloth:
      if (clothStepActive && hitsNode(btn0, world)) pickUpCloth();
      return;
    case Step::Machine:
      if (machineStepActive && hitsNode(machineCloth, world)) pressMachine();
      return;
    case Step::Thread1:
    case Step::Thread2:
    case Step::Thread3:
    case Step::Thread4:
      // In these four cases cutter() is 1 to 4, so the index stays within 0 to 3; with the 0 of
      // any other step it would be -1.
      if (cutterStepActive[cutter() - 1] && hitsNode(btn1, world)) pickUpCutter(cutter());
      return;
    default:
      return;
  }
}

void GamePlaySceneBoyDressMaking::pickUpCloth() {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  clothDragging = true;
  skeleton.pauseHint();
  skeleton.pointAt("indi1");
  // The button picture gives way to the loose cloth that follows the finger; returnCloth() and
  // clothOnRect() swap them back.
  show(btn0, false);
  show(cloth, true);
  // A cloth picked up again while it was still sliding home would be pulled away from the finger.
  if (cloth) cloth->stopAllActions();
  clothDrag.pickUp(cloth);
}

// The count is the state of the sewing: 0 is idle, 1 is being sewn, 2 or more is done. The first
// press starts the sewing and a cue raises the count to 2 after 4.667 s; releaseMachine() reads it
// to tell a full hold from an early one.
void GamePlaySceneBoyDressMaking::pressMachine() {
  skeleton.pauseHint();
  ++machineHoldCount;
  stopAllEffect();
  if (machineHoldCount != 1 || !pin) return;
  // The cues run on the pin so that releaseMachine() can cancel the sewing alone by stopping the
  // pin's actions.
  skeleton.cuesOn(pin, {{0,
                         [this] {
                           skeleton.stopEffectsAndPlay("sounds/sewing.mp3", true);
                           playOn(machineTimeline, "machineAni");
                         }},
                        {kSewSeconds, [this] {
                           stopAllEffect();
                           machineHoldCount = 2;
                         }}});
}

void GamePlaySceneBoyDressMaking::pickUpCutter(int n) {
  engine::Node* cutter = cutters[n - 1];
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  // The first two hints belong to the cloth and the machine, so cutter 1 points at "indi3" and
  // cutter 4 at "indi6".
  skeleton.pointAt(numbered("indi", n + 2));
  show(btn1, false);
  show(cutter, true);
  if (cutter) cutter->stopAllActions();  // as for the cloth: no slide home under the finger
  cutterDrag.pickUp(cutter);
  cutterDragging[n - 1] = true;
}

// The tie is the default branch, so every path returns a grid.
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

// Returns true when a tab or an arrow took the touch and false otherwise, even after an item was
// picked; touchBegan() ends its round only on true.
bool GamePlaySceneBoyDressMaking::pickerTouch(Picker picker, engine::Vec2 world) {
  ItemGrid& g = grid(picker);
  // With the tabs switched off the result is -1, the same as a miss, but arrows and items below
  // are still tested.
  int tab = g.gridTabsEnabled ? g.tabAt(world) : -1;
  if (tab >= 0) {
    g.selectTab(tab, false);
    if (picker == Picker::Tie) {
      playStep("btn2GridItemsCome");
      skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
    }
    show(g.setup.grid, true);
    g.gridFun();
    if (picker != Picker::Coat) return true;  // the coat tab is also its step button
  }
  if (g.pageArrows(world)) return true;
  ItemGrid::Pick pick = g.pickAt(world, 5);
  if (!pick) return false;
  switch (picker) {
    case Picker::Coat:
      // The path is remembered per picker, while the flight started next works from the pick's own
      // values.
      chosenTexturePath = pick.picture;
      updateTexture(pick.category, pick.picture, pick.thumbnail, pick.target, pick.item);
      gridFunOut();
      break;
    case Picker::Shoes:
      chosenTexturePath1 = pick.picture;
      updateTexture1(pick.category, pick.picture, pick.thumbnail, pick.target, pick.item);
      gridFunOut1();
      break;
    case Picker::Tie:
      chosenTexturePath2 = pick.picture;
      updateTexture2(pick.category, pick.picture, pick.thumbnail, pick.target, pick.item);
      gridFunOut2();
      break;
  }
  return false;
}

void GamePlaySceneBoyDressMaking::openPicker(const PickerStep& row) {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  this->*row.buttonActive = false;
  skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
  playStep(row.out);
  // The row lies in the static table and outlives the cues, so they may keep a pointer to it.
  const PickerStep* r = &row;
  skeleton.cues({{row.comeAfter,
                  [this, r] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    playStep(r->come);
                  }},
                 {kStep, [this, r] {
                    if (r->hint) {
                      skeleton.pointAt(r->hint);
                    } else if (tick1) {
                      // Only the tie has no hint. Its tick is shifted by 30 in both directions
                      // instead, relative to where it stands, so this must run just once;
                      // buttonActive, cleared above, sees to that.
                      tick1->setPosition(tick1->position() + engine::Vec2{30, 30});
                    }
                  }}});
}

void GamePlaySceneBoyDressMaking::closePicker(const PickerStep& row) {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  skeleton.pauseHint();
  // Cleared before the cues start, so a second tap on the tick cannot run the ending twice.
  this->*row.tickActive = false;
  skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
  playStep(row.tickOut);
  // No next picker means the shoes are done: the burst comes after 1 s and the level ends 0.5 s
  // later.
  if (!row.nextCome) {
    skeleton.cues({{1,
                    [this] {
                      LevelParticles::burst(
                          skeleton.particles.get("particles/itemExplosion.plist"));
                    }},
                   {0.5f, [this] { skeleton.levelEnd(number()); }}});
    return;
  }
  const PickerStep* r = &row;
  skeleton.cues({{1,
                  [this, r] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    playStep(r->nextCome);
                  }},
                 {kStep, [this, r] {
                    // The next button blinks, becomes active and has its step opened in the same
                    // cue, 1.866 s after the tick; touchBegan() wants both the flag and the step
                    // before it opens a picker.
                    playStep(r->nextBlink, true);
                    this->*r->nextButtonActive = true;
                    openStep(static_cast<Step>(static_cast<int>(r->step) + 1));
                  }}});
}

// ---------------------------------------------------------------- moves and releases

// Only the tool of the step at hand can be held: each is let go or dropped before the next
// step opens.
void GamePlaySceneBoyDressMaking::touchMoved(const engine::Touch& touch) {
  switch (step_) {
    case Step::Cloth:
      if (!clothDragging) return;
      clothDrag.follow(touch.location);
      // Tested on every move, so the cloth counts as delivered as soon as it overlaps, without
      // waiting for the finger to lift. clothOnRect() clears the dragging flag, which keeps later
      // moves and the release from acting on it again.
      if (overlaps(cloth, clothRect)) clothOnRect();
      return;
    case Step::Thread1:
    case Step::Thread2:
    case Step::Thread3:
    case Step::Thread4: {
      int n = cutter();
      if (!cutterDragging[n - 1]) return;
      cutterDrag.follow(touch.location);
      if (overlaps(cutters[n - 1], cutterRects[n - 1])) cutThread(n);
      return;
    }
    default:
      return;
  }
}

void GamePlaySceneBoyDressMaking::clothOnRect() {
  skeleton.pauseHint();
  stopAllEffect();
  // Has to come before the cues below, which lead on to the machine; stopping the actions
  // afterwards could take them away too.
  stopAllActions();
  clothStepActive = false;
  clothDragging = false;
  clothDrag.drop();
  skeleton.cues({{1,
                  [this] {
                    show(cloth, false);
                    show(btn0, true);
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    playStep("stichmachineCome");
                  }},
                 {1, [this] {
                    // The machine answers only now, 2 s after the cloth arrived and 1 s after it
                    // began to come in.
                    machineStepActive = true;
                    openStep(Step::Machine);
                    skeleton.pointAt("indi2");
                  }}});
}

// Runs once per thread: the cleared dragging flag stops further moves from coming here, and the
// release finds nothing to return. The cues fall at 0.667, 1.33, 1.83 and 2.696 s, and the last
// one opens the next step.
void GamePlaySceneBoyDressMaking::cutThread(int n) {
  show(cutters[n - 1], false);
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  cutterStepActive[n - 1] = false;
  cutterDragging[n - 1] = false;
  cutterDrag.drop();
  playEffect("sounds/stapler.mp3", true);
  // Thread 2, for example, plays "thread2Working"; the thread itself is hidden when the first cue
  // ends the looping sound.
  playStep(numbered("thread", n, "Working"));
  skeleton.cues({{0.667f,
                  [this, n] {
                    stopAllEffect();
                    show(threads[n - 1], false);
                  }},
                 {0.663f, [this] { show(btn1, true); }},
                 {0.5f,
                  [this, n] {
                    playEffect("sounds/completion.mp3");
                    show(sparkles[n], true);
                    LevelParticles::burst(sparkles[n]);
                  }},
                 {kStep, [this, n] {
                    // The flags count from 0 and the threads from 1, so index n is already the
                    // next cutter: after thread 1, cutterStepActive[1] readies cutter 2. After the
                    // fourth the tie button takes over.
                    if (n < 4) {
                      playStep("btn1Blink", true);
                      cutterStepActive[n] = true;
                    } else {
                      playStep("btn2Blink", true);
                      tieButtonActive = true;
                    }
                    // Thread1 + n is the step after thread n: n = 1 gives Thread2, and n = 4 gives
                    // the step behind Thread4, which has to be the tie.
                    openStep(static_cast<Step>(static_cast<int>(Step::Thread1) + n));
                  }}});
}

void GamePlaySceneBoyDressMaking::touchEnded() {
  switch (step_) {
    case Step::Cloth:
      // The flag is false if the cloth has already reached its place, so only a cloth let go on
      // the way is sent home.
      if (clothDragging) returnCloth();
      return;
    case Step::Machine:
      if (machineStepActive) releaseMachine();
      return;
    case Step::Thread1:
    case Step::Thread2:
    case Step::Thread3:
    case Step::Thread4:
      if (cutterDragging[cutter() - 1]) returnCutter(cutter());
      return;
    default:
      return;
  }
}

void GamePlaySceneBoyDressMaking::returnCloth() {
  skeleton.pauseHint();
  skeleton.stopEffectsAndPlay("sounds/item-dragged.mp3");
  clothDragging = false;
  // The home position has to be set before returnHome(), which starts the way back.
  clothDrag.home = kClothHome;
  clothDrag.returnHome(0.5f);
  show(cloth, false);
  show(btn0, true);
  skeleton.cues({{0.5f, [this] {
                    playStep("btn0Blink", true);
                    skeleton.pointAt("indi1");
                  }}});
}

void GamePlaySceneBoyDressMaking::releaseMachine() {
  skeleton.pauseHint();
  stopAllEffect();
  // A count of 0 or 1 means the sewing did not finish. Timeline, count and pending cue are all
  // reset, so the next press counts as the first again and the full 4.667 s start over.
  if (machineHoldCount <= 1) {
    // Let go too early: the machine starts again from the beginning.
    stopAllEffect();
    skeleton.pointAt("indi2");
    if (machineTimeline) machineTimeline->gotoFrameAndPause(0);
    machineHoldCount = 0;
    if (pin) pin->stopAllActions();
    return;
  }
  // Closes the machine for the 2.732 s the cues take, so no new press can restart it before the
  // first thread step opens.
  machineStepActive = false;
  // Two fingers finish before the sewing time is up: its pending end must not cut later sounds.
  if (pin) pin->stopAllActions();
  skeleton.cues({{0.5f,
                  [this] {
                    show(machineCloth, false);
                    show(childAt(machine, {"dotedcloth"}), false);
                    show(pent, true);
                  }},
                 {0.5f,
                  [this] {
                    if (pent) pent->runAction(engine::moveTo(1, kTrousersOnBoy));
                    show(pent, false);
                    show(legSprite, false);
                    skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
                    playStep("stichmachineOut");
                  }},
                 {kStep,
                  [this] {
                    playEffect("sounds/completion.mp3");
                    show(sparkles[0], true);
                    LevelParticles::burst(sparkles[0]);
                  }},
                 {kStep, [this] {
                    playStep("btn1Blink", true);
                    // Index 0 is cutter 1. From here on each cutThread() readies the next cutter
                    // itself.
                    cutterStepActive[0] = true;
                    openStep(Step::Thread1);
                  }}});
}

// Puts the button back in place of the cutter. The step's active flag stays set, so the same
// cutter can be picked up again at once, even before the button blinks after 0.5 s.
void GamePlaySceneBoyDressMaking::returnCutter(int n) {
  skeleton.pauseHint();
  skeleton.stopEffectsAndPlay("sounds/item-dragged.mp3");
  cutterDragging[n - 1] = false;
  cutterDrag.home = kCutterHome;
  cutterDrag.returnHome(0.5f);
  show(cutters[n - 1], false);
  show(btn1, true);
  skeleton.cues({{0.5f, [this] { playStep("btn1Blink", true); }}});
}

// ---------------------------------------------------------------- fly-ins and arrivals

void GamePlaySceneBoyDressMaking::updateTexture(int category, const std::string& texturePath,
                                                engine::Sprite* source, engine::Sprite* target,
                                                int itemIndex) {
  // The capture copies the path although it is passed by reference, so the string is still there
  // when the flight ends. The flying sprite is removed last, after the real target has taken over
  // its picture.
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

// The item number is left unnamed because tie parts, unlike coat and shoes, are not written to the
// settings.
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
  // This grid has a single category, 0. Anything else would only make the target visible, without
  // saving, dressing or enabling the tick.
  if (category != 0) return;
  engine::Settings::instance().setInt(keys::GroomDressUp[0], item);
  playDressingVoice();
  target->setTexture(texturePath);
  auto& pieces = coatGrid.setup.targets;
  // Targets sit one place behind the folder names because the coat body holds index 0; the second
  // condition guards a shorter list. Item 3 gives the first piece
  // "boyDressUp/item0/leftShoulder/3.png".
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
  // From the first coat on, btn3 no longer acts as a tab, and the tick can close the picker. The
  // tick does not answer before something has been put on.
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
    // The picked picture is the left shoe only; the right one is found by number, so item 3 needs
    // "shoesboy/item0/3R.png" beside it.
    right->setTexture("shoesboy/item0/" + std::to_string(item) + "R.png");
    right->setVisible(true);
  }
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion4.plist"));
  shoesGrid.applied[0] = true;
  shoesGrid.gridTabsEnabled = false;
  // Lets the tick of the last picker answer, which leads closePicker() to the end of the level.
  shoesTickActive = true;
}

void GamePlaySceneBoyDressMaking::arriveTiePart(int category, const std::string& texturePath,
                                                engine::Sprite* target) {
  target->setVisible(true);
  playDressingVoice();
  target->setTexture(texturePath);
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion4.plist"));
  // Each of the four tie categories is marked on its own. No tick is enabled here and the tabs
  // stay on, so the child can go on through the other parts.
  tieGrid.applied[category] = true;
}
