// The step machine of level 2: the intro, five measurements, the chalk and the cuts, the dress
// and its styling, the necklace and the level end.
#include "engine/actions.h"
#include "engine/random.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"

namespace {

const engine::Vec2 kTapeHome{66.55f, 775.02f};
const engine::Vec2 kScissorsHome{71.88f, 554.26f};
const engine::Vec2 kDressHome{83.8f, 451.21f};

// Measurement k (1-5): the step-timeline frame that shows the tape laid on the client, and her
// voice once she is measured.
constexpr int kMeasureFrames[] = {0, 360, 450, 540, 630, 720};
const char* const kVoices[] = {nullptr,
                               "expression/amazing.mp3",
                               "expression/awesome.mp3",
                               "expression/favourite.mp3",
                               "expression/febulous.mp3",
                               "expression/fentastic.mp3"};
// After cut k (1-3), how long until cut k + 1 is ready.
constexpr float kCutDelays[] = {0, 2.67f, 3.5f, 2.83f};

std::string numbered(const char* prefix, int k) {
  return prefix + std::to_string(k);
}

// A tool button hands its tool out only while it is shown: while the tool is out or on its way
// home the button is hidden, and a second hand-out then would leave the tool hidden under the
// finger when the pending return step runs.
bool shownAndHit(const engine::Node* button, engine::Vec2 world) {
  return button && button->isVisible() && hitsNode(button, world);
}

}  // namespace

void GamePlaySceneMeasurment::after(float seconds, std::function<void()> fn) {
  runAction(engine::sequence({engine::delay(seconds), engine::call(std::move(fn))}));
}

void GamePlaySceneMeasurment::play(engine::Timeline* timeline, const std::string& animation,
                                   bool loop) {
  if (timeline) timeline->play(animation, loop);
}

void GamePlaySceneMeasurment::show(const char* name, bool shown) {
  if (engine::Node* n = skeleton.find({name})) n->setVisible(shown);
}

void GamePlaySceneMeasurment::burstExplosion() {
  LevelParticles::burst(skeleton.particles.get("2nd/explosion_New.plist"));
}

void GamePlaySceneMeasurment::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  runIntro();
}

// The client and the atelier girl come in and talk; 14 s later the tape button blinks.
void GamePlaySceneMeasurment::runIntro() {
  for (int k = 1; k <= kMeasurements; ++k)
    shakeNode(skeleton.find({numbered("handP", k).c_str()}), 7, 0, 0.25f);
  shakeNode(skeleton.find({"handP6"}), 0, 7, 0.25f);
  stopAllEffect();
  playEffect("sounds/pop_up_open.mp3");
  play(stepTimeline, "girlsCome");
  auto step = [this](const char* sound, engine::Timeline* girl, const char* girlAnimation,
                     const char* animation) {
    return engine::call([=, this] {
      stopAllEffect();
      playEffect(sound);
      if (girl) play(girl, girlAnimation, true);
      play(stepTimeline, animation);
    });
  };
  runAction(engine::sequence(
      {engine::delay(1.0f), step("sounds/popup/2.mp3", girl2Timeline, "reaction", "popup1Come"),
       engine::delay(6.0f),
       step("sounds/pop_up_close.mp3", girl2Timeline, "breathing", "popup1Back"),
       engine::delay(1.0f), step("sounds/popup/3.mp3", girl1Timeline, "speaking", "popup2Come"),
       engine::delay(4.0f),
       step("sounds/pop_up_close.mp3", girl1Timeline, "Breathing", "popup2Back"),
       engine::delay(1.0f), step("sounds/pop_up_close.mp3", nullptr, "", "girlsBack"),
       engine::delay(1.0f), engine::call([this] {
         tapeButtonActive[1] = true;
         play(stepTimeline, "btn0Ani", true);
       })}));
}

// --- touch down ------------------------------------------------------------------------------

bool GamePlaySceneMeasurment::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  if (skeleton.chromeTouch(touch)) return false;
  engine::Vec2 world = touch.location;
  if (tabTouch(world)) return false;
  if (grid.pageArrows(world)) return false;
  thumbnailTouch(world);
  if (necklaceButtonTouch(world)) return false;
  if (necklaceArrowTouch(world)) return false;
  necklaceDoneTouch(world);
  stylingDoneTouch(world);
  for (int k = 1; k <= kMeasurements; ++k)
    measurementTouch(k, world);
  scissorsButtonTouch(world);
  chalkTouch(world);
  for (int k = 1; k <= kCuts; ++k)
    cutTouch(k, world);
  dressButtonTouch(world);
  return true;  // claimed, so that a tool handed out follows this finger
}

bool GamePlaySceneMeasurment::tabTouch(engine::Vec2 world) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(world) : -1;
  if (tab < 0) return false;
  grid.selectTab(tab, false);
  if (grid.setup.grid) grid.setup.grid->setVisible(true);
  gridFun();
  return true;
}

// Each list is judged in its own space and only while it is shown.
void GamePlaySceneMeasurment::thumbnailTouch(engine::Vec2 world) {
  int c = grid.currentCategory;
  engine::Node* list = c == kNecklaces ? grid1 : grid.setup.grid;
  if (!list || !list->isVisible() || c < 0 || c >= static_cast<int>(grid.thumbnails.size())) return;
  engine::Vec2 p = list->toNodeSpace(world);
  for (engine::Sprite* thumb : grid.thumbnails[c]) {
    if (!thumb->isVisible() || !thumb->boundingBox().contains(p)) continue;
    playEffect(ItemGrid::pickVoice(7));
    int item = thumb->tag();
    chosenTexturePath = grid.picture(c, item);
    updateTexture(c, chosenTexturePath, thumb, grid.setup.targets[c], item);
    gridFunOut();
    return;
  }
}

bool GamePlaySceneMeasurment::necklaceButtonTouch(engine::Vec2 world) {
  engine::Node* button = skeleton.find({"b3"});
  if (!necklaceButtonActive || !hitsNode(button, world)) return false;
  stopAllEffect();
  playEffect("sounds/item-Pick.mp3");
  necklaceButtonActive = false;
  play(stepTimeline, "necklaceCome");
  button->runAction(engine::sequence(
      {engine::scaleTo(0.15f, 0.75f), engine::delay(0.15f), engine::scaleTo(0.15f, 1.0f)}));
  grid.gridTabsEnabled = true;
  grid.currentCategory = kNecklaces;
  if (grid1) grid1->setVisible(true);
  gridFun();
  return true;
}

// The necklace list pages through the same currentPage as the styling list.
bool GamePlaySceneMeasurment::necklaceArrowTouch(engine::Vec2 world) {
  int pages = grid.setup.pageCount;
  if (!grid1 || pages <= 0) return false;
  engine::Vec2 p = grid1->toNodeSpace(world);
  auto hit = [p](const engine::Node* arrow) {
    return arrow && arrow->isVisible() && arrow->boundingBox().contains(p);
  };
  if (hit(necklaceUp)) {
    grid.currentPage = (grid.currentPage + 1) % pages;
  } else if (hit(necklaceDown)) {
    grid.currentPage = grid.currentPage == 0 ? pages - 1 : grid.currentPage - 1;
  } else {
    return false;
  }
  gridFun();
  return true;
}

void GamePlaySceneMeasurment::necklaceDoneTouch(engine::Vec2 world) {
  engine::Node* tick = skeleton.find({"tick"});
  if (!tick || !tick->isVisible() || !hitsNode(tick, world)) return;
  stopAllEffect();
  playEffect("sounds/item-Pick.mp3");
  tick->setVisible(false);
  play(stepTimeline, "necklaceBack");
  stopAllEffect();
  playEffect("sounds/completion.mp3");
  burstExplosion();
  after(1.5f, [this] { skeleton.levelEnd(kLevel); });
}

void GamePlaySceneMeasurment::stylingDoneTouch(engine::Vec2 world) {
  engine::Node* tick = skeleton.find({"dressStyling", "tick"});
  if (!tick || !tick->isVisible() || !hitsNode(tick, world)) return;
  stopAllEffect();
  playEffect("sounds/item-Pick.mp3");
  tick->setVisible(false);
  play(stepTimeline, "dressStylingBack");
  stopAllEffect();
  playEffect("sounds/completion.mp3");
  burstExplosion();
  after(0.67f, [this] {
    transferStyling();
    show("b2", true);
    necklaceButtonActive = true;
    play(stepTimeline, "btn3Ani", true);
  });
}

void GamePlaySceneMeasurment::handOut(DragTool& tool, const char* toolName, engine::Vec2 home,
                                      const char* buttonName, const char* hintName,
                                      const char* sound) {
  stopAllEffect();
  playEffect(sound);
  show(hintName, true);
  show(buttonName, false);
  show(toolName, true);
  tool.pickUp(skeleton.find({toolName}));
  tool.home = home;
}

void GamePlaySceneMeasurment::measurementTouch(int k, engine::Vec2 world) {
  if (tapeButtonActive[k] && shownAndHit(skeleton.find({"b0"}), world)) {
    handOut(tapeTool, "measureW", kTapeHome, "b0", numbered("handP", k).c_str(),
            "sounds/item-Pick.mp3");
    tapeDragging[k] = true;
  }
  if (measurePointActive[k] && hitsNode(skeleton.find({numbered("measureW", k).c_str()}), world))
    measure(k);
}

void GamePlaySceneMeasurment::measure(int k) {
  stopAllEffect();
  playEffect("sounds/tape.mp3");
  measurePointActive[k] = false;
  if (indicationTimeline) indicationTimeline->gotoFrameAndPause(0);
  play(stepTimeline, numbered("measure", k));
  runAction(engine::sequence(
      {engine::delay(2.0f), engine::call([this, k] {
         playEffect(kVoices[k]);
         LevelParticles::burst(skeleton.particles.get("particles/itemExplosion.plist"));
         play(girl2Timeline, "reaction");
         if (engine::Node* t = skeleton.find({"measureW"})) {
           t->runAction(engine::moveTo(0.5f, kTapeHome));
           t->setVisible(true);
         }
       }),
       engine::delay(0.5f), engine::call([this, k] { measured(k); }), engine::delay(3.5f),
       engine::call([this] { play(girl2Timeline, "breathing", true); })}));
}

// The tape is back on its button: the next measurement, or after the fifth the scissors.
void GamePlaySceneMeasurment::measured(int k) {
  if (k == kMeasurements) {
    playEffect("sounds/completion.mp3");
    burstExplosion();
  }
  show("measureW", false);
  show("b0", true);
  if (k < kMeasurements) {
    tapeButtonActive[k + 1] = true;
    play(stepTimeline, "btn0Ani", true);
  } else {
    scissorsButtonActive = true;
    play(stepTimeline, "btn1Ani", true);
  }
}

void GamePlaySceneMeasurment::scissorsButtonTouch(engine::Vec2 world) {
  if (!scissorsButtonActive || !shownAndHit(skeleton.find({"b1"}), world)) return;
  handOut(scissorsTool, "scissorW", kScissorsHome, "b1", "handP6", "sounds/item_Pick.mp3");
  scissorsDragging = true;
}

void GamePlaySceneMeasurment::chalkTouch(engine::Vec2 world) {
  engine::Node* chalk = dressDesign ? dressDesign->childByName("chalk") : nullptr;
  if (!chalkActive || !hitsNode(chalk, world)) return;
  stopAllEffect();
  playEffect("sounds/chowk-draw.mp3", true);
  chalkActive = false;
  play(dressDesignTimeline, "chalkW");
  runAction(engine::sequence({engine::delay(6.33f), engine::call([this] {
                                stopAllEffect();  // ends the chalk's looping sound
                                playEffect("sounds/pop_up_open.mp3");
                                play(dressDesignTimeline, "scissorCome");
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                cutActive[1] = true;
                                play(dressDesignTimeline, "scissorBlink1", true);
                              })}));
}

void GamePlaySceneMeasurment::cutTouch(int k, engine::Vec2 world) {
  engine::Node* scissor = dressDesign ? dressDesign->childByName("scissor") : nullptr;
  if (!cutActive[k] || !hitsNode(scissor, world)) return;
  cutActive[k] = false;
  stopAllEffect();
  playEffect("sounds/scissor.mp3");
  play(dressDesignTimeline, numbered("scissorW", k));
  if (k < kCuts) {
    after(kCutDelays[k], [this, k] {
      cutActive[k + 1] = true;
      play(dressDesignTimeline, numbered("scissorBlink", k + 1), true);
    });
    return;
  }
  runAction(engine::sequence({engine::delay(3.83f), engine::call([this] {
                                stopAllEffect();
                                playEffect("sounds/pop_up_close.mp3");
                                play(stepTimeline, "dressDesignBack");
                              }),
                              engine::delay(0.67f), engine::call([this] { clothCut(); })}));
}

// The cloth panel has gone: the client wears the plain new dress and the dress button blinks.
void GamePlaySceneMeasurment::clothCut() {
  playEffect("sounds/completion.mp3");
  burstExplosion();
  show("b1", true);
  for (engine::Node* old : {clientPart("upperDress"), clientNode({"lowerBone", "lowerDress"})}) {
    if (old) old->setVisible(false);
  }
  if (engine::Node* plain = clientPart("newDress")) plain->setVisible(true);
  dressButtonActive = true;
  play(stepTimeline, "btn2Ani", true);
}

void GamePlaySceneMeasurment::dressButtonTouch(engine::Vec2 world) {
  if (!dressButtonActive || !shownAndHit(skeleton.find({"b2"}), world)) return;
  handOut(dressTool, "dressW", kDressHome, "b2", "handP6", "sounds/item-Pick.mp3");
  dressDragging = true;
}

// --- touch move ------------------------------------------------------------------------------

void GamePlaySceneMeasurment::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  for (int k = 1; k <= kMeasurements; ++k) {
    if (tapeDragging[k]) tapeMoved(k, touch.location);
  }
  if (scissorsDragging) scissorsMoved(touch.location);
  if (dressDragging) dressMoved(touch.location);
}

void GamePlaySceneMeasurment::tapeMoved(int k, engine::Vec2 world) {
  tapeTool.follow(world);
  if (!overlaps(tapeTool.tool, skeleton.find({"rect1"}))) return;
  show(numbered("handP", k).c_str(), false);
  tapeButtonActive[k] = false;
  tapeDragging[k] = false;
  show("measureW", false);
  tapeTool.drop();
  if (stepTimeline) stepTimeline->gotoFrameAndPause(kMeasureFrames[k]);
  after(0.5f, [this, k] {
    measurePointActive[k] = true;
    skeleton.pointAt(numbered("handAni", k));
  });
}

void GamePlaySceneMeasurment::scissorsMoved(engine::Vec2 world) {
  scissorsTool.follow(world);
  if (!overlaps(scissorsTool.tool, skeleton.find({"rect1"}))) return;
  show("handP6", false);
  scissorsButtonActive = false;
  scissorsDragging = false;
  show("scissorW", false);
  scissorsTool.drop();
  stopAllEffect();
  playEffect("sounds/pop_up_close.mp3");
  play(stepTimeline, "dressDesignCome");
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                stopAllEffect();
                                playEffect("sounds/pop_up_open.mp3");
                                play(dressDesignTimeline, "chalkCome");
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                chalkActive = true;
                                play(dressDesignTimeline, "chalkBlink", true);
                              })}));
}

void GamePlaySceneMeasurment::dressMoved(engine::Vec2 world) {
  dressTool.follow(world);
  if (!overlaps(dressTool.tool, skeleton.find({"rect1"}))) return;
  show("handP6", false);
  dressButtonActive = false;
  dressDragging = false;
  show("dressW", false);
  dressTool.drop();
  stopAllEffect();
  playEffect("sounds/pop_up_open.mp3");
  play(stepTimeline, "dressStylingCome");
}

// --- touch up --------------------------------------------------------------------------------

void GamePlaySceneMeasurment::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  for (int k = 1; k <= kMeasurements; ++k) {
    if (!tapeDragging[k]) continue;
    tapeDragging[k] = false;
    sendHome(tapeTool, "b0", numbered("handP", k).c_str());
  }
  if (scissorsDragging) {
    scissorsDragging = false;
    sendHome(scissorsTool, "b1", "handP6");
  }
  if (dressDragging) {
    dressDragging = false;
    sendHome(dressTool, "b2", "handP6");
  }
}

void GamePlaySceneMeasurment::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

// The button flag stays set, so the step can be tried again once the button is back.
void GamePlaySceneMeasurment::sendHome(DragTool& tool, const char* buttonName,
                                       const char* hintName) {
  stopAllEffect();
  playEffect("sounds/pop_up_close.mp3");
  show(hintName, false);
  engine::Node* node = tool.tool;
  tool.returnHome(0.5f);
  after(0.5f, [this, node, buttonName] {
    if (node) node->setVisible(false);
    show(buttonName, true);
  });
}
