#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"

#include "game/scenes/levels/Tools.h"

#include <algorithm>

#include "engine/actions.h"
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

const engine::Vec2 kBrushRest{63.69f, 731.45f};
const engine::Vec2 kSprayRest{69.58f, 510.77f};
const engine::Vec2 kColorBrushRest{84.29f, 310.87f};

// A spot is clean for the step's completion below this opacity.
constexpr int kCleanBelow = 15;
// The last opacity steps go at once, with the spot's clean effect.
constexpr int kLastSteps = 10;
// Every this many rubs the rubbing effect restarts and its sound plays.
constexpr int kRubsPerSound = 30;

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

engine::RefPtr<engine::Scene> GamePlaySceneRoomCleaning::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneRoomCleaning> GamePlaySceneRoomCleaning::create() {
  return engine::createInit<GamePlaySceneRoomCleaning>();
}

bool GamePlaySceneRoomCleaning::init() {
  if (!loadAd::init()) return false;
  LevelSkeleton::Setup setup;
  setup.nodeFile = "RoomCleaning.csb";
  setup.resetKeys.assign(std::begin(keys::GirlDressUp), std::end(keys::GirlDressUp));
  setup.extraParticles = {{kFinalBurst, 5}};
  setup.captureHidden = {"Indication", "ItemsGrid2", "Grid", "btn_0", "btn_1", "btn_2", "btn_3"};
  setup.screenShotDone = [this](bool ok, const std::string& path) { onScreenShot2(ok, path); };
  if (!skeleton.create(setup)) return false;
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

void GamePlaySceneRoomCleaning::buildSpots() {
  auto spots = [this](const auto& names) {
    std::vector<Spot> out;
    for (const SpotNames& n : names)
      out.push_back({node(n.spot), effect(n.rubbing), effect(n.clean),
                     skeleton.find({"Indication", n.hint})});
    return out;
  };
  dustingSpots = spots(kDusting);
  spraySpots = spots(kSpraying);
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

void GamePlaySceneRoomCleaning::sound(const char* file) {
  stopAllEffect();
  playEffect(file);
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

void GamePlaySceneRoomCleaning::afterRelease(engine::FinitePtr steps) {
  pendingReturn_ = steps;
  runAction(steps);
}

void GamePlaySceneRoomCleaning::onEnter() {
  skeleton.enter();
  loadAd::onEnter();
}

void GamePlaySceneRoomCleaning::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  intro();
}

// The client comes in and asks for her room to be cleaned, leaves, and the tool panel comes in.
void GamePlaySceneRoomCleaning::intro() {
  runAction(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                sound(kOpen);
                                playOn(popupTimeline, "girlCome1");
                                playOn(girlTimeline, "Breathing", true);
                              }),
                              engine::delay(2.33f), engine::call([this] {
                                sound("sounds/popup/0.mp3");
                                playOn(popupTimeline, "popupCome1");
                                playOn(girlTimeline, "speaking", true);
                              }),
                              engine::delay(5.0f), engine::call([this] {
                                if (girlTimeline) girlTimeline->pause();
                                sound(kClose);
                                playOn(popupTimeline, "popupBack1");
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                sound(kClose);
                                playOn(popupTimeline, "girlBack1");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                sound(kOpen);
                                play("GridCome");
                              }),
                              engine::delay(1.5f), engine::call([this] {
                                play("item0Blink", true);
                                dustingReady = true;
                              })}));
}

bool GamePlaySceneRoomCleaning::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  if (skeleton.chromeTouch(touch)) return false;
  cleaningTouch(touch);
  if (gridTouch(touch)) return false;  // a tab or a page arrow ends the handling
  if (tickReady && hitsNode(node("tick"), touch.location)) decorationHandOver();
  cornerTouch(touch);
  return true;
}

void GamePlaySceneRoomCleaning::cleaningTouch(const engine::Touch& touch) {
  engine::Vec2 at = touch.location;
  if (dustingReady && hitsNode(node("btn0"), at)) {
    pickUp(node("dustingbrush"), kBrushRest);
    sound(kOpen);
    setShown(node("dustingbrush"), true);
    setShown(node("btn0"), false);
    dustingActive = true;
    skeleton.pointAt("indi1");
  }
  if (sprayReady && hitsNode(node("btn1"), at)) {
    pickUp(node("windhowspray"), kSprayRest);
    play("GridOut");
    setShown(node("windhowspray"), true);
    setShown(node("btn1"), false);
    sound(kOpen);
    sprayActive = true;
    skeleton.pointAt("indi2");
  }
  if (paintReady && hitsNode(node("colorbrush"), at)) {
    pickUp(node("colorbrush"), kColorBrushRest);
    sound(kOpen);
    paintActive = true;
    setShown(node("colorbrush"), true);
    setShown(node("btn2"), false);
    skeleton.pointAt("indi3");
  }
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
  if (engine::Sprite* thumb = grid.thumbnailAt(touch.location)) {
    playEffect(ItemGrid::pickVoice(7));
    int item = thumb->tag();
    chosenTexturePath = grid.picture(grid.currentCategory, item);
    updateTexture(grid.currentCategory, chosenTexturePath, thumb,
                  grid.setup.targets[grid.currentCategory], item);
    gridFunOut();
  }
  return false;
}

void GamePlaySceneRoomCleaning::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  cleaningMove(touch);
  cornerMove(touch);
}

void GamePlaySceneRoomCleaning::cleaningMove(const engine::Touch& touch) {
  if (dustingActive) {
    carried_.follow(touch.location);
    if (rub(dustingSpots, node("dustingbrush"), "sounds/spa/rubbing_soap.mp3", nullptr))
      dustingComplete();
  }
  if (sprayActive) {
    carried_.follow(touch.location);
    engine::Node* spray = node("windhowspray");
    engine::Node* mist = spray ? spray->childByName("sprayParticle") : nullptr;
    if (rub(spraySpots, spray, "sounds/spa/shower.mp3", mist)) sprayComplete();
  }
  if (paintActive) {
    carried_.follow(touch.location);
    if (overlaps(node("colorbrush"), node("Sticker"))) paintComplete();
  }
}

// One move of a cleaning tool: every spot of the set under it loses one step of opacity, and its
// last ten steps go at once with its clean effect. True when the whole set counts as clean.
bool GamePlaySceneRoomCleaning::rub(std::vector<Spot>& spots, engine::Node* tool,
                                    const char* rubSound, engine::Node* shownOnTouch) {
  for (Spot& s : spots) {
    if (!s.spot || !overlaps(tool, s.spot)) continue;
    setShown(shownOnTouch, true);
    setShown(s.rubbing, true);
    if (++rubCounter % kRubsPerSound == 0) {
      LevelParticles::burst(s.rubbing);
      playEffect(rubSound);
    }
    int a = s.spot->opacity();
    if (a > kLastSteps) {
      s.spot->setOpacity(a - 1);
    } else if (a > 0) {
      setShown(s.clean, true);
      s.spot->setOpacity(0);
      LevelParticles::burst(s.clean);
      if (s.hintChild) s.hintChild->setOpacity(0);
    }
  }
  return std::all_of(spots.begin(), spots.end(),
                     [](const Spot& s) { return !s.spot || s.spot->opacity() < kCleanBelow; });
}

void GamePlaySceneRoomCleaning::dustingComplete() {
  skeleton.pauseHint();
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  dustingReady = dustingActive = false;
  for (Spot& s : dustingSpots) {
    if (s.spot) s.spot->setOpacity(0);
  }
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
  playEffect(kClose);
  carried_.drop();
  engine::Node* brush = node("dustingbrush");
  if (brush) brush->runAction(engine::moveTo(1.0f, kBrushRest));
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                setShown(node("dustingbrush"), false);
                                setShown(node("btn0"), true);
                                sound(kCompletion);
                                LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                play("item1Blink", true);
                                sprayReady = true;
                              })}));
}

void GamePlaySceneRoomCleaning::sprayComplete() {
  skeleton.pauseHint();
  play("GridCome");
  stopAllEffect();
  stopAllActions();
  rubCounter = 0;
  sprayReady = sprayActive = false;
  for (Spot& s : spraySpots) {
    if (s.spot) s.spot->setOpacity(0);
  }
  playEffect(kClose);
  carried_.drop();
  engine::Node* spray = node("windhowspray");
  if (spray) spray->runAction(engine::moveTo(1.0f, kSprayRest));
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                setShown(node("windhowspray"), false);
                                setShown(node("btn1"), true);
                                sound(kCompletion);
                                LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                play("item2Blink", true);
                                paintReady = true;
                              })}));
}

// The brush has reached the wall: it paints, goes home, and the decoration panel comes in.
void GamePlaySceneRoomCleaning::paintComplete() {
  // Effects stop before the drop sound, not after it, so that the sound is heard.
  stopAllEffect();
  playEffect("sounds/item-dragged.mp3");
  skeleton.pauseHint();
  stopAllActions();
  paintReady = paintActive = false;
  carried_.drop();
  engine::Node* brush = node("colorbrush");
  setShown(brush, false);
  play("colorbrushAni");
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                setShown(node("colorbrush_0"), false);
                                setShown(node("colorbrush"), false);
                              })}));
  rubCounter = 0;
  if (brush) brush->runAction(engine::moveTo(0.5f, kColorBrushRest));
  setShown(brush, false);
  setShown(node("btn2"), true);
  runAction(
      engine::sequence({engine::delay(0.5f), engine::call([this] { burstEffect("part15"); }),
                        engine::delay(0.5f), engine::call([this] {
                          sound(kCompletion);
                          LevelParticles::burst(skeleton.particles.get(kItemExplosion));
                        }),
                        engine::delay(0.5f), engine::call([this] {
                          sound(kClose);
                          play("GridOut");
                        }),
                        engine::delay(1.0f), engine::call([this] {
                          sound(kOpen);
                          play("Grid2come");
                        }),
                        engine::delay(1.0f), engine::call([this] { play("btn_I_Blink", true); })}));
}

void GamePlaySceneRoomCleaning::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  cleaningRelease();
  cornerRelease();
}

void GamePlaySceneRoomCleaning::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

// A tool let go before its step is done goes home; the spots keep what was rubbed off them.
void GamePlaySceneRoomCleaning::cleaningRelease() {
  auto letGo = [this](const char* tool, engine::Vec2 rest, float seconds) {
    stopAllEffect();
    playEffect(kClose);
    skeleton.pauseHint();
    carried_.drop();
    if (engine::Node* n = node(tool)) n->runAction(engine::moveTo(seconds, rest));
  };
  if (dustingActive) {
    dustingActive = false;
    letGo("dustingbrush", kBrushRest, 1.0f);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                     play("item0Blink", true);
                                     setShown(node("dustingbrush"), false);
                                     setShown(node("btn0"), true);
                                   })}));
  }
  if (sprayActive) {
    sprayActive = false;
    letGo("windhowspray", kSprayRest, 1.0f);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this] { play("GridCome"); }),
                                   engine::delay(1.0f), engine::call([this] {
                                     play("item1Blink", true);
                                     setShown(node("windhowspray"), false);
                                     setShown(node("btn1"), true);
                                   })}));
  }
  if (paintActive) {
    paintActive = false;
    letGo("colorbrush", kColorBrushRest, 0.5f);
    afterRelease(engine::sequence({engine::delay(0.5f), engine::call([this] {
                                     play("item2Blink", true);
                                     setShown(node("colorbrush"), false);
                                     setShown(node("btn2"), true);
                                     skeleton.pointAt("indi3");
                                   })}));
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
  runAction(engine::sequence({engine::delay(1.0f), engine::call([this] {
                                sound(kClose);
                                play("DownGridOut");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                sound(kClose);
                                play("Grid2Out");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                sound(kOpen);
                                playOn(popupTimeline, "girlCome1");
                                playOn(girlTimeline, "Breathing", true);
                              }),
                              engine::delay(2.33f), engine::call([this] {
                                setShown(skeleton.find({"Girl", "popup", "text1"}), false);
                                setShown(skeleton.find({"Girl", "popup", "text2"}), true);
                              }),
                              engine::delay(0.5f), engine::call([this] {
                                sound("sounds/popup/1.mp3");
                                playOn(popupTimeline, "popupCome1");
                                playOn(girlTimeline, "speaking", true);
                              }),
                              engine::delay(3.0f), engine::call([this] {
                                if (girlTimeline) girlTimeline->pause();
                                sound(kClose);
                                playOn(popupTimeline, "popupBack1");
                              }),
                              engine::delay(1.0f), engine::call([this] {
                                sound(kClose);
                                playOn(popupTimeline, "girlBack1");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                sound(kOpen);
                                play("grid3Come");
                              }),
                              engine::delay(0.866f), engine::call([this] {
                                play("machineBtnBlink", true);
                                machineButtonReady = true;
                              })}));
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
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  playEffect(kCompletion);
  LevelParticles::burst(skeleton.particles.get(kDecorations[category].burst));
  flying->removeFromParent();
}

void GamePlaySceneRoomCleaning::onScreenShot2(bool succeeded, const std::string& path) {
  skeleton.onScreenShot2(succeeded, path);
}
