/*
 * Sets up the dress cleaning level, plays its opening dialogue and puts picked make-up and upper
 * garments on the client. init collects the nodes, timelines, tools and two item grids in a fixed
 * order, since later builders use nodes found by earlier ones. The opening is a chain of timed
 * cues whose last one opens the make-up button step. From then on a pick goes through
 * updateTexture or updateTexture2 to its grid, and the matching arrive method changes the client
 * when the flight ends and sets the flags that the ticks depend on.
 */
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"

#include <algorithm>

#include "engine/particles.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"

namespace {

const char* const kNodeFile = "DressCleaning.csb";
const char* const kSparkle = "particles/successSparkle_fullScreen.plist";
const char* const kOpen = "sounds/pop_up_open.mp3";
const char* const kClose = "sounds/pop_up_close.mp3";

// Per make-up category: the target under the client's "FaceBone" and the arrival burst.
struct Makeup {
  const char* target;
  const char* burst;
};
// The row number is also the tab number, the index into makeupApplied and the index into
// keys::GirlDressUp, so the order matters. The declared size rejects extra rows, but a missing one
// would compile and leave null names.
const Makeup kMakeup[GamePlaySceneDressCleaning::kMakeupCategories] = {
    {"blushOn", "particles/dressExplosion3.plist"},  {"Lips", "particles/dressExplosion4.plist"},
    {"sticker", "particles/dressExplosion2.plist"},  {"eyeLaches", "particles/itemExplosion.plist"},
    {"EyeBrows", "particles/dressExplosion4.plist"},
};

// Particle nodes of the node file emit as soon as they run; the level keeps them quiet until a
// step shows one.
engine::ParticleSystem* quietParticle(engine::Node* node) {
  // A null node or one of another type gives null here, and that null is what the caller stores.
  auto* system = dynamic_cast<engine::ParticleSystem*>(node);
  if (system) system->stopSystem();
  return system;
}

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneDressCleaning::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneDressCleaning> GamePlaySceneDressCleaning::create() {
  return engine::createInit<GamePlaySceneDressCleaning>();
}

bool GamePlaySceneDressCleaning::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = kNodeFile;
  setup.sceneTurn = 3;
  // The same keys that arriveMakeup writes, so the whole list is handed over for resetting when
  // the level is set up.
  setup.resetKeys.assign(std::begin(keys::GirlDressUp), std::end(keys::GirlDressUp));
  setup.captureHidden = {"Indication", "btn_0", "btn_1", "btn_2", "btn_3", "btn_4", "btn4_1"};
  if (!initLevel(setup)) return false;
  stepTimeline = skeleton.mainTimeline;
  // The order of the three builders matters: buildTools puts the dust node found by buildContent
  // into the soap zone, and buildGrids uses the upper button found by buildTools as a tab.
  buildContent();
  buildTools();
  buildGrids();
  setSceneScale(this);
  return true;
}

void GamePlaySceneDressCleaning::buildContent() {
  popupTimeline = skeleton.attachTimeline(skeleton.find({"PopUp"}), "DressCleaningPopUp.csb");
  girl1Timeline =
      skeleton.attachTimeline(skeleton.find({"PopUp", "Girl1"}), "DressCleaningGirl1.csb");
  girlTimeline = skeleton.attachTimeline(skeleton.find({"PopUp", "girl"}), "DressCleaningGirl.csb");
  skeleton.attachHint("Indication", "DressCleaningIndication.csb");
  // Copied only after attachHint, which is what provides the hint timeline.
  indicationTimeline = skeleton.hintTimeline;
  ironPanel = skeleton.find({"Iron"});
  ironTimeline = skeleton.attachTimeline(ironPanel, "DressCleaningIron.csb");
  shower = skeleton.find({"Iron", "shower"});
  pressIron = skeleton.find({"Iron", "Iron"});

  dust = skeleton.find({"PopUp", "Girl1", "BodyBone", "SkutDressBone", "dust"});
  // Tears count from 1 in the node names and in the arrays alike, so slot 0 stays null and k needs
  // no shifting.
  for (int k = 1; k <= kTears; ++k) {
    std::string thread = "thread" + std::to_string(k);
    threads[k] = skeleton.find({"PopUp", "Girl1", "BodyBone", "SkutDressBone", thread.c_str()});
  }
  headcap = skeleton.find({"PopUp", "Girl1", "BodyBone", "headcapbone", "headcap"});
  headcap1 = skeleton.find({"PopUp", "Girl1", "BodyBone", "headcapbone", "headcap1"});
}

void GamePlaySceneDressCleaning::buildTools() {
  // Names are easily confused here: "btn0" to "btn3" are the buttons of the steps, "btn_0" to
  // "btn_4" are the make-up tabs, and "btn4_1" opens the upper garments.
  makeupButton = skeleton.find({"btn0"});
  soapButton = skeleton.find({"btn1"});
  needleButton = skeleton.find({"btn2"});
  ironButton = skeleton.find({"btn3"});
  upperButton = skeleton.find({"btn4_1"});
  makeupTick = skeleton.find({"tick"});
  soap = skeleton.find({"btn1Soap"});
  soapArea = skeleton.find({"rectsoap"});
  soapParticle = quietParticle(skeleton.find({"soapParticle"}));
  // The node names do not follow the tear numbers: tear 1 uses "btn2Nedal", tear 2 "btn2Nedal_0"
  // and tear 3 "btn2Nedal_1". The list needs kTears entries, as the loop reads up to index kTears
  // - 1.
  const char* needleNames[] = {"btn2Nedal", "btn2Nedal_0", "btn2Nedal_1"};
  for (int k = 1; k <= kTears; ++k) {
    needles[k] = skeleton.find({needleNames[k - 1]});
    tearAreas[k] = skeleton.find({("thread" + std::to_string(k) + "Rect").c_str()});
  }
  iron = skeleton.find({"Btn3Iron"});
  ironArea = skeleton.find({"btn3Rect"});
  for (size_t i = 1; i < parts.size(); ++i)
    parts[i] = quietParticle(skeleton.find({("part" + std::to_string(i)).c_str()}));
  // The soap's foam restarts on every move and the dust goes once it is below 16; the level
  // bursts its own sparkle when the soap is done.
  soapRub_.zones = {{soapArea, dust, soapParticle, nullptr, nullptr}};
  soapRub_.rubSound = "sounds/drop1.mp3";
  soapRub_.faint = 15;
  soapRub_.restartEveryRub = true;
}

void GamePlaySceneDressCleaning::buildGrids() {
  ItemGrid::Setup makeup;
  makeup.grid = skeleton.find({"gridItems"});
  for (int c = 0; c < kMakeupCategories; ++c) {
    // The temporary string lives until the end of this statement, long enough for the lookup to
    // read its characters.
    makeup.tabs.push_back(skeleton.find({("btn_" + std::to_string(c)).c_str()}));
    makeup.targets.push_back(dynamic_cast<engine::Sprite*>(
        skeleton.find({"PopUp", "Girl1", "BodyBone", "FaceBone", kMakeup[c].target})));
  }
  makeup.categoryCount = kMakeupCategories;
  // Three pages of four slots give 12 places per category; slotPositions needs one entry for each
  // slot of a page, not for each item.
  makeup.pageCount = 3;
  makeup.slotsPerPage = 4;
  makeup.slotPositions = {
      {102.69f, 42.77f}, {202.73f, 42.77f}, {302.76f, 42.77f}, {402.79f, 42.77f}};
  makeup.folderPrefix = "dressMakeUp/item";
  makeup.shakeArrows = true;
  grid.build(*this, makeup);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);

  ItemGrid::Setup upper;
  upper.grid = skeleton.find({"gridItemsUpper"});
  // A single tab and a single target make this a one-category grid, which is why updateTexture2
  // can ignore the category.
  upper.tabs = {upperButton};
  upper.targets = {dynamic_cast<engine::Sprite*>(
      skeleton.find({"PopUp", "Girl1", "BodyBone", "measurebone", "upper"}))};
  upper.categoryCount = 1;
  upper.pageCount = 3;
  upper.slotsPerPage = 4;
  upper.slotPositions = {
      {102.69f, 48.77f}, {202.73f, 48.77f}, {302.76f, 48.77f}, {402.79f, 48.77f}};
  upper.folderPrefix = "upper/item";
  upper.shakeArrows = true;
  grid2.build(*this, upper);
  grid2.gridTabsEnabled = true;
  skeleton.attach(grid2);
  upperTick = skeleton.find({"gridItemsUpper", "tick_2439"});
}

void GamePlaySceneDressCleaning::attachCurtains() {
  // entered() calls this, and the check keeps a repeated call from attaching and starting the
  // curtains twice. One attached curtain is enough to stop it.
  if (leftCurtainTimeline || rightCurtainTimeline) return;
  leftCurtainTimeline =
      skeleton.attachTimeline(skeleton.find({"LeftCurtain"}), "DressCleaningLeftCurtain.csb");
  rightCurtainTimeline =
      skeleton.attachTimeline(skeleton.find({"RightCurtain"}), "DressCleaningRightCurtain.csb");
  play(leftCurtainTimeline, "ani1", true);
  play(rightCurtainTimeline, "ani1", true);
}

// Both characters come in and talk in turn, go, and the client comes back to be made up: 15.37 s.
void GamePlaySceneDressCleaning::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  // Each delay counts from the previous cue: the first talk starts at 1.5 s and ends at 6.5 s, the
  // second runs from 7.5 s to 11.5 s, the client returns at 13.5 s and the button opens at 15.37
  // s.
  skeleton.cues({{0.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    play(popupTimeline, "GirlBoyCome");
                  }},
                 {1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/popup/4.mp3");
                    // The popup's "Boy" animations belong to girl1Timeline, the client's, and its
                    // "Girl" animations to girlTimeline. The strings must stay as the node file
                    // has them.
                    play(popupTimeline, "popupBoyCome");
                    play(girl1Timeline, "Speaking", true);
                  }},
                 {5.0f,
                  [this] {
                    // Freezes the talking loop; the client then holds this pose until "breathing"
                    // starts at about 14.37 s. The direct call needs its own null test, which
                    // play() otherwise makes.
                    if (girl1Timeline) girl1Timeline->pause();
                    skeleton.stopEffectsAndPlay(kClose);
                    play(popupTimeline, "popupBoyBack");
                  }},
                 {1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/popup/5.mp3");
                    play(popupTimeline, "popupGirlCome");
                    play(girlTimeline, "speaking", true);
                  }},
                 {4.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    if (girlTimeline) girlTimeline->pause();
                    play(popupTimeline, "popupGirlBack");
                  }},
                 {1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kClose);
                    play(popupTimeline, "GirlBoyBack");
                  }},
                 {1.0f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    play(popupTimeline, "BoyCome");
                  }},
                 {0.866f,
                  [this] {
                    skeleton.stopEffectsAndPlay(kOpen);
                    play(girl1Timeline, "breathing", true);
                    play(stepTimeline, "GirdBtnCome");
                  }},
                 {1.0f, [this] {
                    play(stepTimeline, "btn0Blink", true);
                    // The flag is set along with the step, so the button becomes active only once
                    // the whole dialogue is over.
                    makeupButtonActive = true;
                    openStep(Step::MakeupButton);
                  }}});
}

// Listed in the order of Step, because stepIndex is the plain enum value: Needle2 is 5, and entry
// 5 is "needle 2". A step added to one has to be added to the other at the same place.
std::vector<std::string> GamePlaySceneDressCleaning::stepNames() const {
  return {"intro",    "make-up button", "make-up", "soap",  "needle 1",     "needle 2",
          "needle 3", "iron",           "spray",   "press", "upper garment"};
}

void GamePlaySceneDressCleaning::play(engine::Timeline* timeline, const std::string& animation,
                                      bool loop) {
  if (timeline) timeline->play(animation, loop);
}

void GamePlaySceneDressCleaning::restHint() {
  if (!indicationTimeline) return;
  indicationTimeline->gotoFrameAndPause(0);
  indicationTimeline->pause();
}

void GamePlaySceneDressCleaning::gridFun() {
  grid.gridFun();
}

void GamePlaySceneDressCleaning::gridFun2() {
  grid2.gridFun();
}

void GamePlaySceneDressCleaning::updateTexture(int category, const std::string& texturePath,
                                               engine::Sprite* source, engine::Sprite* target,
                                               int itemIndex) {
  // Copies the path and the numbers into the callback, which runs after this call has returned,
  // when the caller's string may have changed.
  grid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arriveMakeup(category, texturePath, target, itemIndex, flying);
  });
}

// The unnamed parameters keep the signature in line with updateTexture; category and item number
// have no use here.
void GamePlaySceneDressCleaning::updateTexture2(int, const std::string& texturePath,
                                                engine::Sprite* source, engine::Sprite* target,
                                                int) {
  grid2.flyIn(texturePath, source, target,
              [=, this](engine::Sprite* flying) { arriveUpper(texturePath, target, flying); });
}

// Runs when the flying picture reaches the face. A second pick in the same category replaces the
// texture and the stored item number, while its applied flag simply stays set.
void GamePlaySceneDressCleaning::arriveMakeup(int category, const std::string& texturePath,
                                              engine::Sprite* target, int item,
                                              engine::Sprite* flying) {
  target->setVisible(true);
  playEffect(ItemGrid::arrivalVoice());
  target->setTexture(texturePath);
  makeupApplied[category] = true;
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get(kMakeup[category].burst));
  // Tied to the last category, not to completion: eyebrows chosen first already set off this
  // sparkle with the other four still empty.
  if (category == kMakeupCategories - 1) LevelParticles::burst(skeleton.particles.get(kSparkle));
  // Needs all five categories. The tick starts out active, so this changes something only if it
  // has been switched off in the meantime.
  if (std::all_of(makeupApplied.begin(), makeupApplied.end(), [](bool b) { return b; }))
    makeupTickActive = true;
  flying->removeFromParent();
}

// The upper garment lands silently apart from the completion sound, and stores nothing.
void GamePlaySceneDressCleaning::arriveUpper(const std::string& texturePath, engine::Sprite* target,
                                             engine::Sprite* flying) {
  target->setVisible(true);
  target->setTexture(texturePath);
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion4.plist"));
  upperApplied = true;
  // Unlike the make-up tick, this one starts inactive, so at least one garment must land before
  // the tick can be used.
  upperTickActive = true;
  flying->removeFromParent();
}
