// The step machine of level 3: what each touch does at each step, and the timed callbacks that
// open the next step.
#include "engine/particles.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"

namespace {

const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";
const char* const kPick = "sounds/item-Pick.mp3";
const char* const kDragged = "sounds/item-dragged.mp3";

void show(engine::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

void showAndRestart(engine::ParticleSystem* system) {
  if (!system) return;
  system->setVisible(true);
  system->resetSystem();
}

}  // namespace

// A tool of a step: the hint while it is held, where it goes back to (in the main node's space)
// and its button's blink once it is back.
struct GamePlaySceneDressCleaning::ToolRow {
  const char* hint;
  engine::Vec2 home;
  const char* blink;
  bool restHintFirst;  // not for the soap: the hint was put at rest as the make-up ended
};

namespace {

using Row = GamePlaySceneDressCleaning::ToolRow;
const Row kSoap{"indi2", {55.83f, 670.5f}, "btn1Blink", false};
const Row kIron{"indi6", {-152.75f, 454.91f}, "btn3Blink", true};

// Per tear k = 1..3: the needle as a tool, its sewing animation, and the blink of the step its
// sewing opens.
struct Tear {
  Row needle;
  const char* sewing;
  const char* nextBlink;
};
const engine::Vec2 kNeedleHome{76.9f, 546.75f};
const Tear kTearSteps[GamePlaySceneDressCleaning::kTears + 1] = {
    {},
    {{"indi3", kNeedleHome, "btn2Blink", true}, "thread1Ani", "btn2AgainBlink"},
    {{"indi4", kNeedleHome, "btn2AgainBlink", true}, "thread2Ani", "btn2Again1Blink"},
    {{"indi5", kNeedleHome, "btn2Again1Blink", true}, "thread3Ani", "btn3Blink"},
};

}  // namespace

// Steps only open forward: a make-up ended a second time brings the soap's button back, but
// not the level back to the soap.
void GamePlaySceneDressCleaning::openStep(Step next) {
  if (next > step_) step_ = next;
}

int GamePlaySceneDressCleaning::tear() const {
  int k = static_cast<int>(step_) - static_cast<int>(Step::Needle1) + 1;
  return k >= 1 && k <= kTears ? k : 0;
}

// The make-up button answers in its own step only; the make-up grid and its tick in every step,
// as do the upper garment's grid and button once they have opened.
bool GamePlaySceneDressCleaning::touchBegan(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  if (step_ == Step::MakeupButton) openMakeup(world);
  if (makeupTouch(world)) return false;
  stepTouch(world);
  if (upperTouch(world)) return false;
  return true;  // a tool handed out by this touch follows the same finger
}

void GamePlaySceneDressCleaning::openMakeup(engine::Vec2 world) {
  if (!makeupButtonActive || !hitsNode(makeupButton, world)) return;
  makeupButtonActive = false;
  skeleton.stopEffectsAndPlay(kClose);
  play(stepTimeline, "GridBtnOut");
  skeleton.cues({{0.866f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    play(stepTimeline, "GridBtn0Come");
                    openStep(Step::Makeup);
                  }},
                 {0.866f, [this] { skeleton.pointAt("indi1"); }}});
}

bool GamePlaySceneDressCleaning::makeupTouch(engine::Vec2 world) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(world) : -1;
  if (tab >= 0) {
    grid.selectTab(tab, false);
    show(grid.setup.grid, true);
    play(stepTimeline, "GridBtn0ItemsCome");
    skeleton.stopEffectsAndPlay(kOpen);
    gridFun();
    return true;
  }
  if (grid.pageArrows(world)) return true;
  if (ItemGrid::Pick pick = grid.pickAt(world, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
  if (makeupTickActive && hitsNode(makeupTick, world)) makeupDone();
  return false;
}

void GamePlaySceneDressCleaning::makeupDone() {
  skeleton.stopEffectsAndPlay("sounds/selection.mp3");
  restHint();
  makeupTickActive = false;
  skeleton.stopEffectsAndPlay(kClose);
  play(stepTimeline, "GridBtn0ItemsOut");
  skeleton.cues({{1.667f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    play(stepTimeline, "GridBtnAgainCome");
                  }},
                 {0.866f, [this] {
                    play(stepTimeline, "btn1Blink", true);
                    soapButtonActive = true;
                    openStep(Step::Soap);
                  }}});
}

// Each step's own button or panel; between two steps (its flag cleared, the next step not yet
// open) the touch does nothing here.
void GamePlaySceneDressCleaning::stepTouch(engine::Vec2 world) {
  switch (step_) {
    case Step::Soap:
      if (!soapButtonActive || !hitsNode(soapButton, world)) return;
      handOut(kSoap, soapTool_, soap, soapButton);
      soapDragging = true;
      return;
    case Step::Needle1:
    case Step::Needle2:
    case Step::Needle3: {
      int k = tear();
      if (!needleButtonActive[k] || !hitsNode(needleButton, world)) return;
      handOut(kTearSteps[k].needle, needleTools_[k], needles[k], needleButton);
      needleDragging[k] = true;
      return;
    }
    case Step::Iron:
      if (!ironButtonActive || !hitsNode(ironButton, world)) return;
      handOut(kIron, ironTool_, iron, ironButton);
      ironDragging = true;
      return;
    case Step::Spray:
      if (showerActive && hitsNode(shower, world)) spray();
      return;
    case Step::Press:
      if (ironPressActive && hitsNode(pressIron, world)) press();
      return;
    default:
      return;
  }
}

// A tool is handed out from its home: one still on its way back from an earlier letting go
// stops there, so the finger and the way home never pull it both at once.
void GamePlaySceneDressCleaning::handOut(const ToolRow& row, DragTool& tool, engine::Node* node,
                                         engine::Node* button) {
  skeleton.stopEffectsAndPlay(kPick);
  if (row.restHintFirst) restHint();
  skeleton.pointAt(row.hint);
  show(button, false);
  if (!node) return;
  node->stopAllActions();
  node->setPosition(row.home);
  node->setVisible(true);
  tool.pickUp(node);
}

void GamePlaySceneDressCleaning::spray() {
  skeleton.stopEffectsAndPlay(kPick);
  restHint();
  showerActive = false;
  skeleton.cues({{0.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/perfume_spray.mp3");
                    play(ironTimeline, "ani1");
                  }},
                 {1.667f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_come.mp3");
                    play(ironTimeline, "ani2");
                  }},
                 {0.6f, [this] {
                    ironPressActive = true;
                    openStep(Step::Press);
                    skeleton.pointAt("indi8");
                  }}});
}

void GamePlaySceneDressCleaning::press() {
  skeleton.stopEffectsAndPlay(kPick);
  restHint();
  ironPressActive = false;
  skeleton.stopEffectsAndPlay("sounds/iron.mp3");
  play(ironTimeline, "ani3");
  skeleton.cues({{2.67f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    play(stepTimeline, "IronPopUpOut");
                  }},
                 {0.8667f, [this] { show(ironButton, true); }},
                 {0.5f,
                  [this] {
                    show(headcap, false);
                    show(headcap1, true);
                  }},
                 {1.0f, [this] { showAndRestart(parts[5]); }},
                 {0.866f, [this] {
                    upperButtonActive = true;
                    openStep(Step::Upper);
                    play(stepTimeline, "btn4_1Blink", true);
                  }}});
}

bool GamePlaySceneDressCleaning::upperTouch(engine::Vec2 world) {
  // The same touch goes on to the upper grid's tab, which is this very button.
  if (step_ == Step::Upper && hitsNode(upperButton, world)) {
    skeleton.stopEffectsAndPlay(kPick);
    play(stepTimeline, "btn4itemsCome");
  }
  int tab = grid2.gridTabsEnabled ? grid2.tabAt(world) : -1;
  if (tab >= 0) {
    grid2.selectTab(tab, false);
    show(grid2.setup.grid, true);
    play(stepTimeline, "btn2GridItemsCome");
    skeleton.stopEffectsAndPlay(kOpen);
    skeleton.pointAt("indi9");
    gridFun2();
    return true;
  }
  if (grid2.pageArrows(world)) return true;
  if (ItemGrid::Pick pick = grid2.pickAt(world, 5)) {
    chosenTexturePath2 = pick.picture;
    updateTexture2(pick.category, chosenTexturePath2, pick.thumbnail, pick.target, pick.item);
    gridFunOut2();
  }
  if (upperTickActive && hitsNode(upperTick, world)) {
    skeleton.stopEffectsAndPlay("sounds/item_Pick.mp3");
    restHint();
    upperTickActive = false;
    skeleton.stopEffectsAndPlay(kClose);
    play(stepTimeline, "btn4itemsOut");
    skeleton.cues({{0.866f, [this] { skeleton.levelEnd(kLevel); }}});
  }
  return false;
}

// Only the tool of the step at hand can be held: each is let go or dropped before the next
// step opens.
void GamePlaySceneDressCleaning::touchMoved(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  switch (step_) {
    case Step::Soap:
      if (!soapDragging) return;
      soapTool_.follow(world);
      if (overlaps(soap, soapArea)) rubSoap();
      return;
    case Step::Needle1:
    case Step::Needle2:
    case Step::Needle3:
      if (needleDragging[tear()]) moveNeedle(tear(), world);
      return;
    case Step::Iron:
      if (ironDragging) moveIron(world);
      return;
    default:
      return;
  }
}

// Rubbing counts move events, not distance: each one over the area takes one step of opacity
// off the dust, which lies on the client's skirt rather than on the area itself.
void GamePlaySceneDressCleaning::rubSoap() {
  restHint();
  soapRub_.rub(soap, rubCounter, *this);
  if (dust && dust->opacity() == 0) soapFinished();
}

void GamePlaySceneDressCleaning::soapFinished() {
  if (stepTimeline) stepTimeline->pause();
  stopAllEffect();
  rubCounter = 0;
  soapButtonActive = false;
  soapDragging = false;
  dust->setOpacity(0);
  playEffect(kDragged);
  show(soapParticle, false);
  soapTool_.returnHome(0.5f);
  skeleton.cues({{0.5f,
                  [this] {
                    show(soap, false);
                    show(soapButton, true);
                    playEffect("sounds/completion.mp3");
                  }},
                 {0.5f,
                  [this] {
                    playEffect("sounds/expression/amazing.mp3");
                    showAndRestart(parts[1]);
                  }},
                 {1.0f, [this] {
                    needleButtonActive[1] = true;
                    openStep(Step::Needle1);
                    play(stepTimeline, "btn2Blink", true);
                  }}});
}

void GamePlaySceneDressCleaning::moveNeedle(int k, engine::Vec2 world) {
  needleTools_[k].follow(world);
  if (!overlaps(needles[k], tearAreas[k])) return;
  show(needles[k], false);
  restHint();
  stopAllEffect();
  stopAllActions();  // every pending callback of the layer is dropped
  needleButtonActive[k] = false;
  needleDragging[k] = false;
  needleTools_[k].drop();
  playEffect("sounds/knitting-01.mp3", true);
  play(stepTimeline, kTearSteps[k].sewing);
  skeleton.cues({{1.667f, [this, k] { needleSewn(k); }},
                 {0.5f, [this, k] { showAndRestart(parts[k + 1]); }},
                 {0.866f, [this, k] {
                    if (k < kTears) {
                      needleButtonActive[k + 1] = true;
                    } else {
                      ironButtonActive = true;
                    }
                    openStep(static_cast<Step>(static_cast<int>(Step::Needle1) + k));
                    play(stepTimeline, kTearSteps[k].nextBlink, true);
                  }}});
}

void GamePlaySceneDressCleaning::needleSewn(int k) {
  stopAllEffect();  // the knitting ends
  show(threads[k], false);
  show(needleButton, true);
}

void GamePlaySceneDressCleaning::moveIron(engine::Vec2 world) {
  ironTool_.follow(world);
  if (!overlaps(iron, ironArea)) return;
  show(iron, false);
  restHint();
  stopAllEffect();
  stopAllActions();
  ironButtonActive = false;
  ironDragging = false;
  ironTool_.drop();
  playEffect(kOpen);
  play(stepTimeline, "IronPopUpCome");
  skeleton.cues({{1.0f, [this] {
                    showerActive = true;
                    openStep(Step::Spray);
                    skeleton.pointAt("indi7");
                  }}});
}

void GamePlaySceneDressCleaning::touchEnded() {
  switch (step_) {
    case Step::Soap:
      if (soapDragging) letGoSoap();
      return;
    case Step::Needle1:
    case Step::Needle2:
    case Step::Needle3: {
      int k = tear();
      if (!needleDragging[k]) return;
      needleDragging[k] = false;
      letGo(kTearSteps[k].needle, needleTools_[k], needles[k], needleButton);
      return;
    }
    case Step::Iron:
      if (!ironDragging) return;
      ironDragging = false;
      letGo(kIron, ironTool_, iron, ironButton);
      return;
    default:
      return;
  }
}

// The rubbing progress (the dust's opacity and the counter) stays for the next try.
void GamePlaySceneDressCleaning::letGoSoap() {
  skeleton.stopEffectsAndPlay(kDragged);
  restHint();
  soapDragging = false;
  show(soapParticle, false);
  soapTool_.returnHome(0.5f);
  skeleton.cues({{0.5f, [this] {
                    if (soapDragging) return;  // picked up again on its way home: it stays in hand
                    show(soap, false);
                    show(soapButton, true);
                    play(stepTimeline, kSoap.blink, true);
                  }}});
}

// A needle or the iron let go short: it vanishes and its button is back at once; the blink
// follows when the tool would have reached home.
void GamePlaySceneDressCleaning::letGo(const ToolRow& row, DragTool& tool, engine::Node* node,
                                       engine::Node* button) {
  skeleton.stopEffectsAndPlay(kDragged);
  restHint();
  tool.returnHome(0.5f);
  show(node, false);
  show(button, true);
  const char* blink = row.blink;
  skeleton.cues({{0.5f, [this, blink] { play(stepTimeline, blink, true); }}});
}
