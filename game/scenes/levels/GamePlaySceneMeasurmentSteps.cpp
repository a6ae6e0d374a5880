// The step machine of level 2: the intro, five measurements, the chalk and the cuts, the dress
// and its styling, the necklace and the level end.
#include "engine/actions.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"

using Measurment = GamePlaySceneMeasurment;

namespace {

// The tools the finger carries to "rect1", by Measurment::Tool: the button that hands it out,
// the tool, where it rests, the button's blink on the step timeline and the hand-out sound.
struct ToolRow {
  const char* button;
  const char* tool;
  engine::Vec2 home;
  const char* blink;
  const char* sound;
  DragTool Measurment::*drag;
};
const ToolRow kTools[] = {
    {"b0", "measureW", {66.55f, 775.02f}, "btn0Ani", "sounds/item-Pick.mp3", &Measurment::tapeTool},
    {"b1",
     "scissorW",
     {71.88f, 554.26f},
     "btn1Ani",
     "sounds/item_Pick.mp3",
     &Measurment::scissorsTool},
    {"b2", "dressW", {83.8f, 451.21f}, "btn2Ani", "sounds/item-Pick.mp3", &Measurment::dressTool},
};
// The scissors and the dress are pointed at by the same hand.
constexpr const char* kToolHint = "handP6";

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
// "dressStylingCome" brings the styling panel in: its tabs are the step once it has arrived.
constexpr float kStylingComeSeconds = 0.67f;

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

std::vector<std::string> Measurment::stepNames() const {
  std::vector<std::string> names = {"intro"};
  for (int k = 1; k <= kMeasurements; ++k)
    names.push_back(numbered("measurement ", k));
  names.insert(names.end(), {"scissors", "chalk"});
  for (int k = 1; k <= kCuts; ++k)
    names.push_back(numbered("cut ", k));
  names.insert(names.end(), {"dress", "styling", "necklace"});
  return names;
}

int Measurment::stepIndex() const {
  switch (step_) {
    case Step::Intro:
      return 0;
    case Step::Measurement:
      return round_;
    case Step::Scissors:
      return kMeasurements + 1;
    case Step::Chalk:
      return kMeasurements + 2;
    case Step::Cut:
      return kMeasurements + 2 + round_;
    case Step::Dress:
      return kMeasurements + kCuts + 3;
    case Step::Styling:
      return kMeasurements + kCuts + 4;
    case Step::Necklace:
      return kMeasurements + kCuts + 5;
  }
  return 0;
}

// A step opens: its flag is set and what the child is to touch next blinks.
void Measurment::open(Step step, int round) {
  step_ = step;
  round_ = round;
  switch (step) {
    case Step::Measurement:
      tapeButtonActive[round] = true;
      play(stepTimeline, kTools[tape].blink, true);
      break;
    case Step::Scissors:
      scissorsButtonActive = true;
      play(stepTimeline, kTools[scissors].blink, true);
      break;
    case Step::Chalk:
      chalkActive = true;
      play(dressDesignTimeline, "chalkBlink", true);
      break;
    case Step::Cut:
      cutActive[round] = true;
      play(dressDesignTimeline, numbered("scissorBlink", round), true);
      break;
    case Step::Dress:
      dressButtonActive = true;
      play(stepTimeline, kTools[dress].blink, true);
      break;
    case Step::Necklace:
      necklaceButtonActive = true;
      play(stepTimeline, "btn3Ani", true);
      break;
    case Step::Intro:
    case Step::Styling:
      break;
  }
}

void Measurment::play(engine::Timeline* timeline, const std::string& animation, bool loop) {
  if (timeline) timeline->play(animation, loop);
}

void Measurment::show(const char* name, bool shown) {
  if (engine::Node* n = skeleton.find({name})) n->setVisible(shown);
}

void Measurment::burstExplosion() {
  LevelParticles::burst(skeleton.particles.get("2nd/explosion_New.plist"));
}

void Measurment::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  runIntro();
}

// The client and the atelier girl come in and talk; 14 s later the tape button blinks.
void Measurment::runIntro() {
  for (int k = 1; k <= kMeasurements; ++k)
    shakeNode(skeleton.find({numbered("handP", k).c_str()}), 7, 0, 0.25f);
  shakeNode(skeleton.find({"handP6"}), 0, 7, 0.25f);
  skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
  play(stepTimeline, "girlsCome");
  auto talk = [this](const char* sound, engine::Timeline* girl, const char* girlAnimation,
                     const char* animation) {
    return [=, this] {
      skeleton.stopEffectsAndPlay(sound);
      if (girl) play(girl, girlAnimation, true);
      play(stepTimeline, animation);
    };
  };
  skeleton.cues({{1.0f, talk("sounds/popup/2.mp3", girl2Timeline, "reaction", "popup1Come")},
                 {6.0f, talk("sounds/pop_up_close.mp3", girl2Timeline, "breathing", "popup1Back")},
                 {1.0f, talk("sounds/popup/3.mp3", girl1Timeline, "speaking", "popup2Come")},
                 {4.0f, talk("sounds/pop_up_close.mp3", girl1Timeline, "Breathing", "popup2Back")},
                 {1.0f, talk("sounds/pop_up_close.mp3", nullptr, "", "girlsBack")},
                 {1.0f, [this] { open(Step::Measurement, 1); }}});
}

// --- touch down ------------------------------------------------------------------------------

// The lists, their arrows and the two ticks act whenever they are in reach (their panels bring
// them); the tools and the cloth act in their own step only.
bool Measurment::touchBegan(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  if (tabTouch(world)) return false;
  if (grid.pageArrows(world)) return false;
  thumbnailTouch(world);
  if (step_ == Step::Necklace && necklaceButtonTouch(world)) return false;
  if (necklaceArrowTouch(world)) return false;
  necklaceDoneTouch(world);
  stylingDoneTouch(world);
  stepTouch(world);
  return true;  // claimed, so that a tool handed out follows this finger
}

void Measurment::stepTouch(engine::Vec2 world) {
  switch (step_) {
    case Step::Measurement:
      measurementTouch(round_, world);
      break;
    case Step::Scissors:
      if (scissorsButtonActive && handOut(scissors, kToolHint, world)) scissorsDragging = true;
      break;
    case Step::Chalk:
      chalkTouch(world);
      break;
    case Step::Cut:
      cutTouch(round_, world);
      break;
    case Step::Dress:
      if (dressButtonActive && handOut(dress, kToolHint, world)) dressDragging = true;
      break;
    default:
      break;
  }
}

bool Measurment::tabTouch(engine::Vec2 world) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(world) : -1;
  if (tab < 0) return false;
  grid.selectTab(tab, false);
  if (grid.setup.grid) grid.setup.grid->setVisible(true);
  gridFun();
  return true;
}

// The necklaces are picked in their own list (the grid knows it), the rest in the styling list.
void Measurment::thumbnailTouch(engine::Vec2 world) {
  if (ItemGrid::Pick pick = grid.pickAt(world, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
}

bool Measurment::necklaceButtonTouch(engine::Vec2 world) {
  engine::Node* button = skeleton.find({"b3"});
  if (!necklaceButtonActive || !hitsNode(button, world)) return false;
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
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
bool Measurment::necklaceArrowTouch(engine::Vec2 world) {
  int pages = grid.setup.pageCount;
  if (!grid1 || pages <= 0) return false;
  auto hit = [world](const engine::Node* arrow) {
    return arrow && arrow->isVisible() && hitsNode(arrow, world);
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

void Measurment::necklaceDoneTouch(engine::Vec2 world) {
  engine::Node* tick = skeleton.find({"tick"});
  if (!tick || !tick->isVisible() || !hitsNode(tick, world)) return;
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  tick->setVisible(false);
  play(stepTimeline, "necklaceBack");
  skeleton.stopEffectsAndPlay("sounds/completion.mp3");
  burstExplosion();
  skeleton.cues({{1.5f, [this] { skeleton.levelEnd(kLevel); }}});
}

void Measurment::stylingDoneTouch(engine::Vec2 world) {
  engine::Node* tick = skeleton.find({"dressStyling", "tick"});
  if (!tick || !tick->isVisible() || !hitsNode(tick, world)) return;
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  tick->setVisible(false);
  play(stepTimeline, "dressStylingBack");
  skeleton.stopEffectsAndPlay("sounds/completion.mp3");
  burstExplosion();
  skeleton.cues({{0.67f, [this] {
                    transferStyling();
                    show("b2", true);
                    open(Step::Necklace);
                  }}});
}

bool Measurment::handOut(Tool t, const char* hint, engine::Vec2 world) {
  const ToolRow& row = kTools[t];
  if (!shownAndHit(skeleton.find({row.button}), world)) return false;
  skeleton.stopEffectsAndPlay(row.sound);
  show(hint, true);
  show(row.button, false);
  show(row.tool, true);
  DragTool& tool = this->*row.drag;
  tool.pickUp(skeleton.find({row.tool}));
  tool.home = row.home;
  return true;
}

void Measurment::measurementTouch(int k, engine::Vec2 world) {
  if (tapeButtonActive[k] && handOut(tape, numbered("handP", k).c_str(), world))
    tapeDragging[k] = true;
  if (measurePointActive[k] && hitsNode(skeleton.find({numbered("measureW", k).c_str()}), world))
    measure(k);
}

void Measurment::measure(int k) {
  skeleton.stopEffectsAndPlay("sounds/tape.mp3");
  measurePointActive[k] = false;
  if (indicationTimeline) indicationTimeline->gotoFrameAndPause(0);
  play(stepTimeline, numbered("measure", k));
  skeleton.cues({{2.0f,
                  [this, k] {
                    playEffect(kVoices[k]);
                    LevelParticles::burst(skeleton.particles.get("particles/itemExplosion.plist"));
                    play(girl2Timeline, "reaction");
                    if (engine::Node* t = skeleton.find({kTools[tape].tool})) {
                      t->runAction(engine::moveTo(0.5f, kTools[tape].home));
                      t->setVisible(true);
                    }
                  }},
                 {0.5f, [this, k] { measured(k); }},
                 {3.5f, [this] { play(girl2Timeline, "breathing", true); }}});
}

// The tape is back on its button: the next measurement, or after the fifth the scissors.
void Measurment::measured(int k) {
  if (k == kMeasurements) {
    playEffect("sounds/completion.mp3");
    burstExplosion();
  }
  show(kTools[tape].tool, false);
  show(kTools[tape].button, true);
  if (k < kMeasurements) {
    open(Step::Measurement, k + 1);
  } else {
    open(Step::Scissors);
  }
}

void Measurment::chalkTouch(engine::Vec2 world) {
  engine::Node* chalk = dressDesign ? dressDesign->childByName("chalk") : nullptr;
  if (!chalkActive || !hitsNode(chalk, world)) return;
  skeleton.stopEffectsAndPlay("sounds/chowk-draw.mp3", true);
  chalkActive = false;
  play(dressDesignTimeline, "chalkW");
  skeleton.cues({{6.33f,
                  [this] {
                    // Ends the chalk's looping sound.
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    play(dressDesignTimeline, "scissorCome");
                  }},
                 {1.0f, [this] { open(Step::Cut, 1); }}});
}

void Measurment::cutTouch(int k, engine::Vec2 world) {
  engine::Node* scissor = dressDesign ? dressDesign->childByName("scissor") : nullptr;
  if (!cutActive[k] || !hitsNode(scissor, world)) return;
  cutActive[k] = false;
  skeleton.stopEffectsAndPlay("sounds/scissor.mp3");
  play(dressDesignTimeline, numbered("scissorW", k));
  if (k < kCuts) {
    skeleton.cues({{kCutDelays[k], [this, k] { open(Step::Cut, k + 1); }}});
    return;
  }
  skeleton.cues({{3.83f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
                    play(stepTimeline, "dressDesignBack");
                  }},
                 {0.67f, [this] { clothCut(); }}});
}

// The cloth panel has gone: the client wears the plain new dress and the dress button blinks.
void Measurment::clothCut() {
  playEffect("sounds/completion.mp3");
  burstExplosion();
  show(kTools[scissors].button, true);
  for (engine::Node* old : {clientPart("upperDress"), clientNode({"lowerBone", "lowerDress"})}) {
    if (old) old->setVisible(false);
  }
  if (engine::Node* plain = clientPart("newDress")) plain->setVisible(true);
  open(Step::Dress);
}

// --- touch move ------------------------------------------------------------------------------

void Measurment::touchMoved(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  switch (step_) {
    case Step::Measurement:
      if (tapeDragging[round_] && delivered(tape, numbered("handP", round_).c_str(), world))
        tapeMoved(round_);
      break;
    case Step::Scissors:
      if (scissorsDragging && delivered(scissors, kToolHint, world)) scissorsMoved();
      break;
    case Step::Dress:
      if (dressDragging && delivered(dress, kToolHint, world)) dressMoved();
      break;
    default:
      break;
  }
}

bool Measurment::delivered(Tool t, const char* hint, engine::Vec2 world) {
  DragTool& tool = this->*kTools[t].drag;
  tool.follow(world);
  if (!overlaps(tool.tool, skeleton.find({"rect1"}))) return false;
  show(hint, false);
  show(kTools[t].tool, false);
  tool.drop();
  return true;
}

void Measurment::tapeMoved(int k) {
  tapeButtonActive[k] = false;
  tapeDragging[k] = false;
  if (stepTimeline) stepTimeline->gotoFrameAndPause(kMeasureFrames[k]);
  skeleton.cues({{0.5f, [this, k] {
                    measurePointActive[k] = true;
                    skeleton.pointAt(numbered("handAni", k));
                  }}});
}

void Measurment::scissorsMoved() {
  scissorsButtonActive = false;
  scissorsDragging = false;
  skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
  play(stepTimeline, "dressDesignCome");
  skeleton.cues({{1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    play(dressDesignTimeline, "chalkCome");
                  }},
                 {1.0f, [this] { open(Step::Chalk); }}});
}

void Measurment::dressMoved() {
  dressButtonActive = false;
  dressDragging = false;
  skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
  play(stepTimeline, "dressStylingCome");
  skeleton.cues({{kStylingComeSeconds, [this] { open(Step::Styling); }}});
}

// --- touch up --------------------------------------------------------------------------------

void Measurment::touchEnded() {
  switch (step_) {
    case Step::Measurement:
      if (!tapeDragging[round_]) break;
      tapeDragging[round_] = false;
      sendHome(tape, numbered("handP", round_).c_str());
      break;
    case Step::Scissors:
      if (!scissorsDragging) break;
      scissorsDragging = false;
      sendHome(scissors, kToolHint);
      break;
    case Step::Dress:
      if (!dressDragging) break;
      dressDragging = false;
      sendHome(dress, kToolHint);
      break;
    default:
      break;
  }
}

// The button flag stays set, so the step can be tried again once the button is back.
void Measurment::sendHome(Tool t, const char* hint) {
  skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
  show(hint, false);
  DragTool& tool = this->*kTools[t].drag;
  engine::Node* node = tool.tool;
  tool.returnHome(0.5f);
  const char* button = kTools[t].button;
  skeleton.cues({{0.5f, [this, node, button] {
                    if (node) node->setVisible(false);
                    show(button, true);
                  }}});
}
