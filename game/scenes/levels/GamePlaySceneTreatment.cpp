#include "game/scenes/levels/GamePlaySceneTreatment.h"

#include "game/scenes/levels/Tools.h"

#include <algorithm>
#include <iterator>

#include "engine/random.h"
#include "game/framework/HitTest.h"

using Treatment = GamePlaySceneTreatment;

namespace {

// The four tools of the main node the finger carries to "rect": their buttons (which blink with
// the button's name + "Ani"), their step flags and where each goes back to when it misses.
struct Tool {
  const char* name;
  const char* button;
  bool Treatment::*active;
  bool Treatment::*dragging;
  engine::Vec2 home;
};
using T = Treatment;
const Tool kTools[T::itemCount] = {
    {"heartBeatW", "btn1", &T::heartButtonActive, &T::heartDragging, {60.23f, 596.76f}},
    {"syrupW", "btn2", &T::syrupButtonActive, &T::syrupDragging, {66.3f, 494.06f}},
    {"soupW", "btn3", &T::soupButtonActive, &T::soupDragging, {62.17f, 354.32f}},
    {"towelW", "btn4", &T::towelButtonActive, &T::towelDragging, {80.8f, 210.14f}},
};

// By the vegetables' storage order.
const char* const kVegetableNames[Treatment::vegetableCount] = {
    "califlower", "carriot", "ladyFinger", "tomato", "onion", "corn"};
const engine::Vec2 kVegetableHomes[Treatment::vegetableCount] = {
    {80.32f, 491.36f},  {195.76f, 483.11f}, {297.46f, 484.94f},
    {210.93f, 387.22f}, {106.97f, 383.56f}, {323.46f, 388.74f}};

constexpr float kReturnSeconds = 0.5f;
constexpr int kTowelSoundEvery = 30;
constexpr int kTowelDoneOpacity = 10;
constexpr int kLevelNumber = 6;

void show(engine::Node* n, bool shown) {
  if (n) n->setVisible(shown);
}

}  // namespace

const Treatment::Vegetable Treatment::kVegetableChain[vegetableCount] = {
    califlower, carriot, ladyFinger, onion, tomato, corn};

const char* Treatment::vegetableName(int v) {
  return kVegetableNames[v];
}

engine::RefPtr<engine::Scene> Treatment::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<Treatment> Treatment::create() {
  return engine::createInit<Treatment>();
}

bool Treatment::init() {
  if (!loadAd::init()) return false;
  LevelSkeleton::Setup setup;
  setup.nodeFile = "treatment.csb";
  setup.captureHidden = {"grid", "btn0", "btn1", "btn2", "btn3", "btn4"};
  setup.screenShotDone = [this](bool ok, const std::string& path) { onScreenShot2(ok, path); };
  if (!skeleton.create(setup)) return false;
  buildContent();
  buildGrid();
  setSceneScale(this);
  return true;
}

void Treatment::buildContent() {
  engine::Node* girl = node("girl");
  girlTimeline = skeleton.attachTimeline(girl, "treatmentGirl.csb");
  playOn(girlTimeline, "breathing", true);
  soupMaking_ = node("soupMaking");
  soupTimeline = skeleton.attachTimeline(soupMaking_, "soupMaking.csb");
  rect_ = node("rect");
  handP_ = node("handP");
  soupHand_ = childAt(soupMaking_, {"handP"});
  cookerFront_ = childAt(soupMaking_, {"cookerFront"});
  mixSpoon_ = childAt(soupMaking_, {"spoon"});
  face_ = childAt(girl, {"BodyBone", "FaceBone"});
  for (int i = 0; i < itemCount; ++i) {
    items_[i].node = node(kTools[i].name);
    items_[i].hand = handP_;
  }
  for (int v = 0; v < vegetableCount; ++v) {
    vegetables_[v].node = childAt(soupMaking_, {kVegetableNames[v]});
    vegetables_[v].hand = soupHand_;
  }
}

void Treatment::buildGrid() {
  ItemGrid::Setup g;
  g.grid = node("grid");
  g.upName = "up";
  g.downName = "down";
  g.tabs = {node("btn0")};
  g.categoryCount = 1;
  g.pageCount = 3;
  g.slotsPerPage = 4;
  g.slotPositions = {{75.96f, 74.36f}, {180.48f, 74.36f}, {283.77f, 74.36f}, {379.59f, 74.36f}};
  g.folderPrefix = "treatment/item";
  g.targets = {dynamic_cast<engine::Sprite*>(childAt(face_, {"thermameter"}))};
  grid.build(*this, g);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);
}

void Treatment::onEnter() {
  skeleton.enter();
  loadAd::onEnter();
}

// The girl says she is ill and asks for help, then the thermometer button blinks.
void Treatment::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  effect("sounds/popup/11.mp3");
  play("popupCome");
  playOn(girlTimeline, "speaking", false);
  shakeNode(handP_, 7, 0, 0.25f);
  run({engine::delay(3), engine::call([this] {
         effect("sounds/pop_up_open.mp3");
         play("popupBack");
         playOn(girlTimeline, "Breathing", true);
       }),
       engine::delay(1), engine::call([this] {
         show(childAt(node("popupBack"), {"text1"}), false);
         show(childAt(node("popupBack"), {"text2"}), true);
         effect("sounds/popup/12.mp3");
         play("popupCome");
         playOn(girlTimeline, "speaking", true);
       }),
       engine::delay(4), engine::call([this] {
         effect("sounds/pop_up_close.mp3");
         play("popupBack");
         playOn(girlTimeline, "Breathing", true);
       }),
       engine::delay(1), engine::call([this] {
         gridButtonActive = true;
         play("btn0Ani", true);
       })});
}

bool Treatment::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  engine::Vec2 world = touch.location;
  // Home leaves the level; a photograph goes on like any other touch and is claimed.
  bool onHome = skeleton.home->boundingBox().contains(toNodeSpace(world));
  if (skeleton.chromeTouch(touch) && onHome) return false;
  if (gridTab(world) || grid.pageArrows(world)) return false;
  if (engine::Sprite* thumb = grid.thumbnailAt(world)) {
    playEffect(ItemGrid::pickVoice(7));
    int item = thumb->tag();
    chosenTexturePath = grid.picture(grid.currentCategory, item);
    updateTexture(grid.currentCategory, chosenTexturePath, thumb,
                  grid.setup.targets[grid.currentCategory], item);
    gridFunOut();
  }
  engine::Node* tickButton = node("tick");
  if (tickButton && tickButton->isVisible() && hitsNode(tickButton, world)) tick();
  for (int i : {heartItem, syrupItem}) {
    if (this->*kTools[i].active && hitsNode(node(kTools[i].button), world)) pickUp(Item(i));
  }
  if (spoonActive && hitsNode(node("spoon"), world)) tapSpoon();
  if (soupButtonActive && hitsNode(node("btn3"), world)) pickUp(soupItem);
  for (Vegetable v : kVegetableChain) {
    if (vegetableActive[v] && hitsNode(vegetables_[v].node, world)) pickUpVegetable(v);
  }
  if (mixSpoonActive && hitsNode(mixSpoon_, world)) tapMixSpoon();
  if (bowlActive && hitsNode(node("bowl"), world)) tapBowl();
  if (towelButtonActive && hitsNode(node("btn4"), world)) pickUp(towelItem);
  return true;
}

// "btn0" opens the thermometer grid once, when the intro has armed it.
bool Treatment::gridTab(engine::Vec2 world) {
  if (!grid.gridTabsEnabled || !gridButtonActive || grid.tabAt(world) != 0) return false;
  gridButtonActive = false;
  play("gridCome");
  effect("sounds/pop_up_open.mp3");
  grid.selectTab(0, false);  // the pop, "sounds/selection.mp3" and the category
  show(grid.setup.grid, true);
  gridFun();
  return true;
}

// Ends the grid step, whether or not a thermometer was put on.
void Treatment::tick() {
  effect("sounds/item-Pick.mp3");
  effect("sounds/pop_up_close.mp3");
  play("gridOut");
  run({engine::delay(1), engine::call([this] {
         show(grid.setup.targets[0], false);
         heartButtonActive = true;
         play("btn1Ani", true);
       })});
}

void Treatment::pickUp(Item i) {
  effect("sounds/item-Pick.mp3");
  this->*kTools[i].dragging = true;
  carry(items_[i]);
  show(node(kTools[i].button), false);
  show(items_[i].node, true);
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
}

void Treatment::pickUpVegetable(int v) {
  effect("sounds/item-Pick.mp3");
  vegetableDragging[v] = true;
  carry(vegetables_[v]);
  if (soupTimeline) soupTimeline->pause();
}

// A pick-up takes the thing where it is, even on its way back from a miss: the way back and the
// re-arm that would follow it are dropped, so nothing pulls it from under the finger.
void Treatment::carry(Carried& c) {
  ++c.pickUps;
  if (c.node) c.node->stopAllActions();
  c.drag.pickUp(c.node);
  show(c.hand, true);
}

void Treatment::tapSpoon() {
  effect("sounds/drink.mp3");
  spoonActive = false;
  play("spoonW");
  run({engine::delay(2.17f), engine::call([this] {
         soupButtonActive = true;
         play("btn3Ani", true);
       })});
}

void Treatment::tapMixSpoon() {
  effect("sounds/mixing2.mp3", true);
  mixSpoonActive = false;
  playOn(soupTimeline, "spoonW", false);
  run({engine::delay(3.5f), engine::call([this] {
         effect("sounds/pop_up_close.mp3");
         play("soupMakingBack");
       }),
       engine::delay(0.67f), engine::call([this] {
         effect("sounds/pop_up_open.mp3");
         play("soupDrinkingCome");
       }),
       engine::delay(0.67f), engine::call([this] {
         bowlActive = true;
         play("soupDrinkingAni", true);
       })});
}

void Treatment::tapBowl() {
  effect("sounds/drink.mp3");
  bowlActive = false;
  play("soupDrinkingW");
  run({engine::delay(2), engine::call([this] {
         towelButtonActive = true;
         play("btn4Ani", true);
       })});
}

void Treatment::onTouchMoved(const engine::Touch& touch) {
  skeleton.touchMoved(touch);
  engine::Vec2 world = touch.location;
  for (int i : {heartItem, syrupItem, soupItem}) {
    if (!(this->*kTools[i].dragging)) continue;
    items_[i].drag.follow(world);
    if (overlaps(items_[i].node, rect_)) dropOnRect(Item(i));
  }
  for (Vegetable v : kVegetableChain) {
    if (!vegetableDragging[v]) continue;
    vegetables_[v].drag.follow(world);
    if (overlaps(vegetables_[v].node, cookerFront_)) dropInCooker(v);
  }
  if (towelDragging) {
    items_[towelItem].drag.follow(world);
    if (overlaps(items_[towelItem].node, rect_)) rubTowel();
  }
}

void Treatment::dropOnRect(Item i) {
  Carried& c = items_[i];
  show(handP_, false);
  show(c.node, false);
  c.drag.drop();
  this->*kTools[i].active = false;
  this->*kTools[i].dragging = false;
  stopAllEffect();
  if (i == heartItem) listenToHeart();
  if (i == syrupItem) pourSyrup();
  if (i == soupItem) openKitchen();
}

void Treatment::listenToHeart() {
  playEffect("sounds/x-ray.mp3", true);
  play("heartBeatW");
  run({engine::delay(3.17f), engine::call([this] {
         stopAllEffect();
         show(items_[heartItem].node, false);
         show(node("btn1"), true);
         syrupButtonActive = true;
         play("btn2Ani", true);
       })});
}

void Treatment::pourSyrup() {
  playEffect("sounds/pouring.mp3");
  play("syrupW");
  run({engine::delay(1.67f), engine::call([this] {
         show(items_[syrupItem].node, false);
         show(node("btn2"), true);
         spoonActive = true;
         play("spoonAni", true);
       })});
}

void Treatment::openKitchen() {
  playEffect("sounds/item-dragged.mp3");
  play("soupMakingCome");
  run({engine::delay(0.67f), engine::call([this] {
         show(items_[soupItem].node, false);
         show(node("btn3"), true);
         vegetableActive[califlower] = true;
         playOn(soupTimeline, "califlowerAni", true);
       })});
}

void Treatment::dropInCooker(int v) {
  show(vegetables_[v].node, false);
  show(soupHand_, false);
  vegetables_[v].drag.drop();
  vegetableActive[v] = false;
  vegetableDragging[v] = false;
  stopAllEffect();
  playEffect("sounds/item-dragged.mp3");
  playOn(soupTimeline, std::string(kVegetableNames[v]) + "W", false);
  const Vegetable* at = std::find(std::begin(kVegetableChain), std::end(kVegetableChain), v);
  if (at + 1 != std::end(kVegetableChain)) {
    Vegetable next = *(at + 1);
    run({engine::delay(0.67f), engine::call([this, next] {
           vegetableActive[next] = true;
           playOn(soupTimeline, std::string(kVegetableNames[next]) + "Ani", true);
         })});
    return;
  }
  run({engine::delay(0.67f), engine::call([this] { playOn(soupTimeline, "spoonCome", false); }),
       engine::delay(0.67f), engine::call([this] {
         mixSpoonActive = true;
         playOn(soupTimeline, "spoonAni", false);
       })});
}

// One move of the towel over "rect": the rash fades a step, until "rect" is faint enough.
void Treatment::rubTowel() {
  show(handP_, false);
  ++rubCount;
  if (rubCount % kTowelSoundEvery == 0) playEffect("sounds/spa/towel.mp3");
  if (rect_->opacity() <= kTowelDoneOpacity) {
    towelDone();
    return;
  }
  if (engine::Node* rashes = childAt(face_, {"rashes"})) rashes->setOpacity(rashes->opacity() - 1);
  rect_->setOpacity(rect_->opacity() - 1);
}

void Treatment::towelDone() {
  rubCount = 0;
  for (const char* spot : {"rashes", "drop1", "drop2", "drop3", "drop4"}) {
    if (engine::Node* n = childAt(face_, {spot})) n->setOpacity(0);
  }
  show(childAt(face_, {"happyLip"}), true);
  show(childAt(face_, {"Lips"}), false);
  stopAllEffect();
  towelButtonActive = false;
  towelDragging = false;
  Carried& towel = items_[towelItem];
  towel.drag.drop();
  if (towel.node) towel.node->runAction(engine::moveTo(0.5f, kTools[towelItem].home));
  run({engine::delay(0.5f), engine::call([this] {
         show(items_[towelItem].node, false);
         show(node("btn4"), true);
       }),
       engine::delay(0.5f), engine::call([this] { skeleton.levelEnd(kLevelNumber); })});
}

void Treatment::onTouchEnded(const engine::Touch&) {
  skeleton.touchEnded();
  for (int i : {heartItem, syrupItem, soupItem}) {
    if (this->*kTools[i].dragging) releaseTool(Item(i));
  }
  for (Vegetable v : kVegetableChain) {
    if (!vegetableDragging[v]) continue;
    vegetableDragging[v] = false;
    sendBack(vegetables_[v], kVegetableHomes[v],
             [this, v] { playOn(soupTimeline, std::string(kVegetableNames[v]) + "Ani", true); });
  }
  if (towelDragging) releaseTool(towelItem);
}

void Treatment::releaseTool(Item i) {
  this->*kTools[i].dragging = false;
  sendBack(items_[i], kTools[i].home, [this, i] {
    show(items_[i].node, false);
    show(node(kTools[i].button), true);
    play(std::string(kTools[i].button) + "Ani", true);
  });
}

// A miss: the thing goes home and its step is armed again half a second later, unless the
// finger has taken it again meanwhile. The step's button flag stays set.
void Treatment::sendBack(Carried& c, engine::Vec2 home, std::function<void()> reArm) {
  stopAllEffect();
  playEffect("sounds/item-dragged.mp3");
  show(c.hand, false);
  c.drag.home = home;
  c.drag.returnHome(kReturnSeconds);
  unsigned pickUps = c.pickUps;
  Carried* carried = &c;
  run({engine::delay(kReturnSeconds), engine::call([carried, pickUps, reArm] {
         if (carried->pickUps == pickUps) reArm();
       })});
}

void Treatment::onTouchCancelled(const engine::Touch& touch) {
  onTouchEnded(touch);
  skeleton.touchEnded();
}

void Treatment::gridFun() {
  grid.gridFun();
}

void Treatment::updateTexture(int, const std::string& texturePath, engine::Sprite* source,
                              engine::Sprite* target, int) {
  grid.flyIn(texturePath, source, target,
             [=, this](engine::Sprite* flying) { arrive(texturePath, target, flying); });
}

// The thermometer goes into her mouth and she pulls a face for a while.
void Treatment::arrive(const std::string& texturePath, engine::Sprite* target,
                       engine::Sprite* flying) {
  target->setVisible(true);
  playEffect(ItemGrid::arrivalVoice());
  target->setTexture(texturePath);
  playEffect("sounds/thermometer.wav");
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get("particles/dressExplosion3.plist"));
  playOn(girlTimeline, "faceMovement", false);
  run({engine::delay(5), engine::call([this] { playOn(girlTimeline, "Breathing", true); })});
  flying->removeFromParent();
}

void Treatment::onScreenShot2(bool succeeded, const std::string& path) {
  skeleton.onScreenShot2(succeeded, path);
}

void Treatment::run(std::initializer_list<engine::FinitePtr> steps) {
  runAction(engine::sequence(steps));
}

void Treatment::play(const std::string& animation, bool loop) {
  playOn(skeleton.mainTimeline, animation, loop);
}

void Treatment::effect(const char* file, bool loop) {
  stopAllEffect();
  playEffect(file, loop);
}

engine::Node* Treatment::node(const char* name) const {
  return skeleton.find({name});
}
