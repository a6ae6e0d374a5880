// The step machine of level 3: what each touch does at each step, and the timed callbacks that
// open the next step.
#include "engine/actions.h"
#include "engine/particles.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"

namespace {

const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";
const char* const kPick = "sounds/item-Pick.mp3";
const char* const kDragged = "sounds/item-dragged.mp3";

// Where the tools go back to, in the main node's space.
const engine::Vec2 kSoapHome{55.83f, 670.5f};
const engine::Vec2 kNeedleHome{76.9f, 546.75f};
const engine::Vec2 kIronHome{-152.75f, 454.91f};

// Per tear k = 1..3: its sewing animation, the hint while its needle is held, the blink of the
// step that hands the needle out, and the blink of the step its sewing opens.
struct Tear {
  const char* sewing;
  const char* hint;
  const char* ownBlink;
  const char* nextBlink;
};
const Tear kTearSteps[GamePlaySceneDressCleaning::kTears + 1] = {
    {},
    {"thread1Ani", "indi3", "btn2Blink", "btn2AgainBlink"},
    {"thread2Ani", "indi4", "btn2AgainBlink", "btn2Again1Blink"},
    {"thread3Ani", "indi5", "btn2Again1Blink", "btn3Blink"},
};

void show(engine::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

void showAndRestart(engine::ParticleSystem* system) {
  if (!system) return;
  system->setVisible(true);
  system->resetSystem();
}

}  // namespace

bool GamePlaySceneDressCleaning::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  if (skeleton.chromeTouch(touch)) return false;
  engine::Vec2 world = touch.location;
  if (makeupTouch(world)) return false;
  toolButtons(world);
  ironingPanel(world);
  if (upperTouch(world)) return false;
  return true;  // a tool handed out by this touch follows the same finger
}

bool GamePlaySceneDressCleaning::makeupTouch(engine::Vec2 world) {
  if (makeupButtonActive && hitsNode(makeupButton, world)) {
    makeupButtonActive = false;
    sound(kClose);
    play(stepTimeline, "GridBtnOut");
    runSteps({{0.866f,
               [this] {
                 sound(kOpen);
                 play(stepTimeline, "GridBtn0Come");
               }},
              {0.866f, [this] { skeleton.pointAt("indi1"); }}});
  }
  int tab = grid.gridTabsEnabled ? grid.tabAt(world) : -1;
  if (tab >= 0) {
    grid.selectTab(tab, false);
    show(grid.setup.grid, true);
    play(stepTimeline, "GridBtn0ItemsCome");
    sound(kOpen);
    gridFun();
    return true;
  }
  if (grid.pageArrows(world)) return true;
  if (engine::Sprite* thumbnail = grid.thumbnailAt(world)) pickMakeup(thumbnail);
  if (makeupTickActive && hitsNode(makeupTick, world)) makeupDone();
  return false;
}

void GamePlaySceneDressCleaning::makeupDone() {
  sound("sounds/selection.mp3");
  restHint();
  makeupTickActive = false;
  sound(kClose);
  play(stepTimeline, "GridBtn0ItemsOut");
  runSteps({{1.667f,
             [this] {
               sound(kOpen);
               play(stepTimeline, "GridBtnAgainCome");
             }},
            {0.866f, [this] {
               play(stepTimeline, "btn1Blink", true);
               soapButtonActive = true;
             }}});
}

void GamePlaySceneDressCleaning::toolButtons(engine::Vec2 world) {
  if (soapButtonActive && hitsNode(soapButton, world)) {
    sound(kPick);
    skeleton.pointAt("indi2");
    show(soapButton, false);
    handOut(soapTool_, soap, kSoapHome);
    soapDragging = true;
  }
  for (int k = 1; k <= kTears; ++k) {
    if (!needleButtonActive[k] || !hitsNode(needleButton, world)) continue;
    sound(kPick);
    restHint();
    skeleton.pointAt(kTearSteps[k].hint);
    show(needleButton, false);
    handOut(needleTools_[k], needles[k], kNeedleHome);
    needleDragging[k] = true;
  }
  if (ironButtonActive && hitsNode(ironButton, world)) {
    sound(kPick);
    restHint();
    skeleton.pointAt("indi6");
    show(ironButton, false);
    handOut(ironTool_, iron, kIronHome);
    ironDragging = true;
  }
}

// A tool is handed out from its home: one still on its way back from an earlier letting go
// stops there, so the finger and the way home never pull it both at once.
void GamePlaySceneDressCleaning::handOut(DragTool& tool, engine::Node* node, engine::Vec2 home) {
  if (!node) return;
  node->stopAllActions();
  node->setPosition(home);
  node->setVisible(true);
  tool.pickUp(node);
}

void GamePlaySceneDressCleaning::ironingPanel(engine::Vec2 world) {
  if (showerActive && hitsNode(shower, world)) {
    sound(kPick);
    restHint();
    showerActive = false;
    runSteps({{0.5f,
               [this] {
                 sound("sounds/perfume_spray.mp3");
                 play(ironTimeline, "ani1");
               }},
              {1.667f,
               [this] {
                 sound("sounds/pop_up_come.mp3");
                 play(ironTimeline, "ani2");
               }},
              {0.6f, [this] {
                 ironPressActive = true;
                 skeleton.pointAt("indi8");
               }}});
  }
  if (ironPressActive && hitsNode(pressIron, world)) {
    sound(kPick);
    restHint();
    ironPressActive = false;
    sound("sounds/iron.mp3");
    play(ironTimeline, "ani3");
    runSteps({{2.67f,
               [this] {
                 sound(kClose);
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
                 play(stepTimeline, "btn4_1Blink", true);
               }}});
  }
}

bool GamePlaySceneDressCleaning::upperTouch(engine::Vec2 world) {
  // The same touch goes on to the upper grid's tab, which is this very button.
  if (upperButtonActive && hitsNode(upperButton, world)) {
    sound(kPick);
    play(stepTimeline, "btn4itemsCome");
  }
  int tab = grid2.gridTabsEnabled ? grid2.tabAt(world) : -1;
  if (tab >= 0) {
    grid2.selectTab(tab, false);
    show(grid2.setup.grid, true);
    play(stepTimeline, "btn2GridItemsCome");
    sound(kOpen);
    skeleton.pointAt("indi9");
    gridFun2();
    return true;
  }
  if (grid2.pageArrows(world)) return true;
  if (engine::Sprite* thumbnail = grid2.thumbnailAt(world)) pickUpper(thumbnail);
  if (upperTickActive && hitsNode(upperTick, world)) {
    sound("sounds/item_Pick.mp3");
    restHint();
    upperTickActive = false;
    sound(kClose);
    play(stepTimeline, "btn4itemsOut");
    runSteps({{0.866f, [this] { skeleton.levelEnd(kLevel); }}});
  }
  return false;
}

void GamePlaySceneDressCleaning::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  engine::Vec2 world = touch.location;
  if (soapDragging) {
    soapTool_.follow(world);
    if (overlaps(soap, soapArea)) rubSoap();
  }
  for (int k = 1; k <= kTears; ++k) {
    if (needleDragging[k]) moveNeedle(k, world);
  }
  if (ironDragging) moveIron(world);
}

// Rubbing counts move events, not distance: each one over the area takes one step of opacity
// off the dust, which lies on the client's skirt rather than on the area itself.
void GamePlaySceneDressCleaning::rubSoap() {
  restHint();
  showAndRestart(soapParticle);
  ++rubCounter;
  if (rubCounter % 30 == 0) playEffect("sounds/drop1.mp3");
  if (!dust) return;
  if (dust->opacity() < 16) {
    soapFinished();
  } else {
    dust->setOpacity(dust->opacity() - 1);
  }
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
  runSteps({{0.5f,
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
  runSteps({{1.667f, [this, k] { needleSewn(k); }},
            {0.5f, [this, k] { showAndRestart(parts[k + 1]); }},
            {0.866f, [this, k] {
               if (k < kTears) {
                 needleButtonActive[k + 1] = true;
               } else {
                 ironButtonActive = true;
               }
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
  runSteps({{1.0f, [this] {
               showerActive = true;
               skeleton.pointAt("indi7");
             }}});
}

void GamePlaySceneDressCleaning::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  if (soapDragging) letGoSoap();
  for (int k = 1; k <= kTears; ++k) {
    if (needleDragging[k]) letGoNeedle(k);
  }
  if (ironDragging) letGoIron();
}

void GamePlaySceneDressCleaning::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

// The rubbing progress (the dust's opacity and the counter) stays for the next try.
void GamePlaySceneDressCleaning::letGoSoap() {
  sound(kDragged);
  restHint();
  soapDragging = false;
  show(soapParticle, false);
  soapTool_.returnHome(0.5f);
  runSteps({{0.5f, [this] {
               if (soapDragging) return;  // picked up again on its way home: it stays in hand
               show(soap, false);
               show(soapButton, true);
               play(stepTimeline, "btn1Blink", true);
             }}});
}

void GamePlaySceneDressCleaning::letGoNeedle(int k) {
  sound(kDragged);
  restHint();
  needleDragging[k] = false;
  needleTools_[k].returnHome(0.5f);
  show(needles[k], false);
  show(needleButton, true);
  runSteps({{0.5f, [this, k] { play(stepTimeline, kTearSteps[k].ownBlink, true); }}});
}

void GamePlaySceneDressCleaning::letGoIron() {
  sound(kDragged);
  restHint();
  ironDragging = false;
  ironTool_.returnHome(0.5f);
  show(iron, false);
  show(ironButton, true);
  runSteps({{0.5f, [this] { play(stepTimeline, "btn3Blink", true); }}});
}
