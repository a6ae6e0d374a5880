#include "game/scenes/levels/GamePlaySceneTreatment.h"

#include <algorithm>
#include <iterator>

#include "engine/actions.h"
#include "game/framework/HitTest.h"
#include "game/scenes/levels/Tools.h"

using Treatment = GamePlaySceneTreatment;

namespace {

using T = Treatment;

// The steps, by Step: the flag that opens each, and what blinks then (on the main timeline, or
// on the cooking scene's). The vegetables open by round, their blink named after them.
struct StepRow {
  const char* name;
  bool T::*flag;
  bool onSoup;
  const char* blink;
  bool loop;
};
const StepRow kSteps[] = {
    {"intro", nullptr, false, nullptr, false},
    {"thermometer", &T::gridButtonActive, false, "btn0Ani", true},
    {"heart", &T::heartButtonActive, false, "btn1Ani", true},
    {"syrup", &T::syrupButtonActive, false, "btn2Ani", true},
    {"spoon", &T::spoonActive, false, "spoonAni", true},
    {"soup", &T::soupButtonActive, false, "btn3Ani", true},
    {nullptr, nullptr, true, nullptr, true},
    {"mixing", &T::mixSpoonActive, true, "spoonAni", false},
    {"bowl", &T::bowlActive, false, "soupDrinkingAni", true},
    {"towel", &T::towelButtonActive, false, "btn4Ani", true},
};
static_assert(std::size(kSteps) == static_cast<size_t>(T::Step::Towel) + 1, "a row per step");

// The four tools of the main node the finger carries to "rect", by Item: their buttons (which
// blink with the button's name + "Ani"), their step flags and where each goes back to when it
// misses; and for the first three what their drop on "rect" plays (a sound, looping or not, and
// an animation) until the tool is put back on its button and the next step opens.
struct Tool {
  const char* name;
  const char* button;
  bool Treatment::*active;
  bool Treatment::*dragging;
  engine::Vec2 home;
  const char* dropSound;
  bool dropLoops;
  const char* dropAnimation;
  float dropSeconds;
  T::Step next;
};
const Tool kTools[T::itemCount] = {
    {"heartBeatW",
     "btn1",
     &T::heartButtonActive,
     &T::heartDragging,
     {60.23f, 596.76f},
     "sounds/x-ray.mp3",
     true,
     "heartBeatW",
     3.17f,
     T::Step::Syrup},
    {"syrupW",
     "btn2",
     &T::syrupButtonActive,
     &T::syrupDragging,
     {66.3f, 494.06f},
     "sounds/pouring.mp3",
     false,
     "syrupW",
     1.67f,
     T::Step::Spoon},
    {"soupW",
     "btn3",
     &T::soupButtonActive,
     &T::soupDragging,
     {62.17f, 354.32f},
     "sounds/item-dragged.mp3",
     false,
     "soupMakingCome",
     0.67f,
     T::Step::Vegetable},
    {"towelW",
     "btn4",
     &T::towelButtonActive,
     &T::towelDragging,
     {80.8f, 210.14f},
     nullptr,
     false,
     nullptr,
     0,
     T::Step::Towel},
};

// By the vegetables' storage order.
const char* const kVegetableNames[Treatment::vegetableCount] = {
    "califlower", "carriot", "ladyFinger", "tomato", "onion", "corn"};
const engine::Vec2 kVegetableHomes[Treatment::vegetableCount] = {
    {80.32f, 491.36f},  {195.76f, 483.11f}, {297.46f, 484.94f},
    {210.93f, 387.22f}, {106.97f, 383.56f}, {323.46f, 388.74f}};

constexpr float kReturnSeconds = 0.5f;
// At or below this opacity of "rect" the next stroke ends the rub.
constexpr int kTowelDoneOpacity = 10;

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
  LevelSkeleton::Setup setup;
  setup.nodeFile = "treatment.csb";
  setup.captureHidden = {"grid", "btn0", "btn1", "btn2", "btn3", "btn4"};
  if (!initLevel(setup)) return false;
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
  // "rect" is both where the towel rubs and how far it has got; the rash fades with it. The
  // rub ends on the stroke after "rect" is faint, so a faint "rect" is left for towelDone.
  WipeZone rash;
  rash.zone = rect_;
  rash.spot = rect_;
  rash.along = childAt(face_, {"rashes"});
  rash_.zones = {rash};
  rash_.rubSound = "sounds/spa/towel.mp3";
  rash_.wipeFaint = false;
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

std::vector<std::string> Treatment::stepNames() const {
  std::vector<std::string> names;
  for (const StepRow& row : kSteps) {
    if (row.name) {
      names.push_back(row.name);
      continue;
    }
    for (Vegetable v : kVegetableChain)
      names.push_back(kVegetableNames[v]);
  }
  return names;
}

int Treatment::stepIndex() const {
  int index = static_cast<int>(step_);
  if (step_ > Step::Vegetable) return index + vegetableCount - 1;
  return step_ == Step::Vegetable ? index + round_ : index;
}

void Treatment::open(Step step, int round) {
  step_ = step;
  round_ = round;
  const StepRow& row = kSteps[static_cast<int>(step)];
  std::string blink = row.blink ? row.blink : "";
  if (step == Step::Vegetable) {
    Vegetable v = kVegetableChain[round];
    vegetableActive[v] = true;
    blink = std::string(kVegetableNames[v]) + "Ani";
  } else if (row.flag) {
    this->*row.flag = true;
  }
  if (!blink.empty()) playOn(row.onSoup ? soupTimeline : skeleton.mainTimeline, blink, row.loop);
}

// The girl says she is ill and asks for help, then the thermometer button blinks.
void Treatment::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  skeleton.stopEffectsAndPlay("sounds/popup/11.mp3");
  play("popupCome");
  playOn(girlTimeline, "speaking", false);
  shakeNode(handP_, 7, 0, 0.25f);
  skeleton.cues({{3,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    play("popupBack");
                    playOn(girlTimeline, "Breathing", true);
                  }},
                 {1,
                  [this] {
                    show(childAt(node("popupBack"), {"text1"}), false);
                    show(childAt(node("popupBack"), {"text2"}), true);
                    skeleton.stopEffectsAndPlay("sounds/popup/12.mp3");
                    play("popupCome");
                    playOn(girlTimeline, "speaking", true);
                  }},
                 {4,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
                    play("popupBack");
                    playOn(girlTimeline, "Breathing", true);
                  }},
                 {1, [this] { open(Step::Thermometer); }}});
}

bool Treatment::onTouchBegan(const engine::Touch& touch) {
  if (!skeleton.gateOpen()) return false;
  bool onHome = hitsNode(skeleton.home, touch.location);
  if (skeleton.chromeTouch(touch) && onHome) return false;
  return touchBegan(touch);
}

// The grid's arrows and thumbnails and its tick act whenever they are in reach; the tools act in
// their own step only.
bool Treatment::touchBegan(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  if ((step_ == Step::Thermometer && gridTab(world)) || grid.pageArrows(world)) return false;
  if (ItemGrid::Pick pick = grid.pickAt(world, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
  engine::Node* tickButton = node("tick");
  if (tickButton && tickButton->isVisible() && hitsNode(tickButton, world)) tick();
  stepTouch(world);
  return true;
}

void Treatment::stepTouch(engine::Vec2 world) {
  auto hit = [this, world](const char* name) { return hitsNode(node(name), world); };
  switch (step_) {
    case Step::Heart:
    case Step::Syrup:
    case Step::Soup:
    case Step::Towel: {
      Item i = step_ == Step::Heart   ? heartItem
               : step_ == Step::Syrup ? syrupItem
               : step_ == Step::Soup  ? soupItem
                                      : towelItem;
      if (this->*kTools[i].active && hit(kTools[i].button)) pickUp(i);
      break;
    }
    case Step::Spoon:
      if (spoonActive && hit("spoon")) tapSpoon();
      break;
    case Step::Vegetable: {
      Vegetable v = kVegetableChain[round_];
      if (vegetableActive[v] && hitsNode(vegetables_[v].node, world)) pickUpVegetable(v);
      break;
    }
    case Step::Mixing:
      if (mixSpoonActive && hitsNode(mixSpoon_, world)) tapMixSpoon();
      break;
    case Step::Bowl:
      if (bowlActive && hit("bowl")) tapBowl();
      break;
    default:
      break;
  }
}

// "btn0" opens the thermometer grid once, when the intro has armed it.
bool Treatment::gridTab(engine::Vec2 world) {
  if (!grid.gridTabsEnabled || !gridButtonActive || grid.tabAt(world) != 0) return false;
  gridButtonActive = false;
  play("gridCome");
  skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
  grid.selectTab(0, false);  // the pop, "sounds/selection.mp3" and the category
  show(grid.setup.grid, true);
  gridFun();
  return true;
}

// Ends the grid step, whether or not a thermometer was put on.
void Treatment::tick() {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
  play("gridOut");
  skeleton.cues({{1, [this] {
                    show(grid.setup.targets[0], false);
                    open(Step::Heart);
                  }}});
}

void Treatment::pickUp(Item i) {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
  this->*kTools[i].dragging = true;
  carry(items_[i]);
  show(node(kTools[i].button), false);
  show(items_[i].node, true);
  if (skeleton.mainTimeline) skeleton.mainTimeline->pause();
}

void Treatment::pickUpVegetable(int v) {
  skeleton.stopEffectsAndPlay("sounds/item-Pick.mp3");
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
  skeleton.stopEffectsAndPlay("sounds/drink.mp3");
  spoonActive = false;
  play("spoonW");
  skeleton.cues({{2.17f, [this] { open(Step::Soup); }}});
}

void Treatment::tapMixSpoon() {
  skeleton.stopEffectsAndPlay("sounds/mixing2.mp3", true);
  mixSpoonActive = false;
  playOn(soupTimeline, "spoonW", false);
  skeleton.cues({{3.5f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_close.mp3");
                    play("soupMakingBack");
                  }},
                 {0.67f,
                  [this] {
                    skeleton.stopEffectsAndPlay("sounds/pop_up_open.mp3");
                    play("soupDrinkingCome");
                  }},
                 {0.67f, [this] { open(Step::Bowl); }}});
}

void Treatment::tapBowl() {
  skeleton.stopEffectsAndPlay("sounds/drink.mp3");
  bowlActive = false;
  play("soupDrinkingW");
  skeleton.cues({{2, [this] { open(Step::Towel); }}});
}

void Treatment::touchMoved(const engine::Touch& touch) {
  engine::Vec2 world = touch.location;
  switch (step_) {
    case Step::Heart:
    case Step::Syrup:
    case Step::Soup:
      for (int i : {heartItem, syrupItem, soupItem}) {
        if (!(this->*kTools[i].dragging)) continue;
        items_[i].drag.follow(world);
        if (overlaps(items_[i].node, rect_)) dropOnRect(Item(i));
      }
      break;
    case Step::Vegetable: {
      Vegetable v = kVegetableChain[round_];
      if (!vegetableDragging[v]) break;
      vegetables_[v].drag.follow(world);
      if (overlaps(vegetables_[v].node, cookerFront_)) dropInCooker(v);
      break;
    }
    case Step::Towel:
      if (!towelDragging) break;
      items_[towelItem].drag.follow(world);
      if (overlaps(items_[towelItem].node, rect_)) rubTowel();
      break;
    default:
      break;
  }
}

// The tool reaches "rect": its drop plays, then it is back on its button and the next step opens.
void Treatment::dropOnRect(Item i) {
  Carried& c = items_[i];
  const Tool& tool = kTools[i];
  show(handP_, false);
  show(c.node, false);
  c.drag.drop();
  this->*tool.active = false;
  this->*tool.dragging = false;
  skeleton.stopEffectsAndPlay(tool.dropSound, tool.dropLoops);
  play(tool.dropAnimation);
  skeleton.cues({{tool.dropSeconds, [this, i] {
                    // A looping drop sound lasts until the tool is back.
                    if (kTools[i].dropLoops) stopAllEffect();
                    show(items_[i].node, false);
                    show(node(kTools[i].button), true);
                    open(kTools[i].next);
                  }}});
}

void Treatment::dropInCooker(int v) {
  show(vegetables_[v].node, false);
  show(soupHand_, false);
  vegetables_[v].drag.drop();
  vegetableActive[v] = false;
  vegetableDragging[v] = false;
  skeleton.stopEffectsAndPlay("sounds/item-dragged.mp3");
  playOn(soupTimeline, std::string(kVegetableNames[v]) + "W", false);
  if (int next = round_ + 1; next < vegetableCount) {
    skeleton.cues({{0.67f, [this, next] { open(Step::Vegetable, next); }}});
    return;
  }
  skeleton.cues({{0.67f, [this] { playOn(soupTimeline, "spoonCome", false); }},
                 {0.67f, [this] { open(Step::Mixing); }}});
}

// One move of the towel over "rect": the rash fades a step, until "rect" is faint enough; the
// stroke after that ends the rub.
void Treatment::rubTowel() {
  show(handP_, false);
  bool faint = rash_.allBelow(kTowelDoneOpacity + 1);
  rash_.rub(items_[towelItem].node, rubCount, *this);
  if (faint) towelDone();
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
  skeleton.cues({{0.5f,
                  [this] {
                    show(items_[towelItem].node, false);
                    show(node("btn4"), true);
                  }},
                 {0.5f, [this] { skeleton.levelEnd(number()); }}});
}

void Treatment::touchEnded() {
  switch (step_) {
    case Step::Heart:
    case Step::Syrup:
    case Step::Soup:
      for (int i : {heartItem, syrupItem, soupItem}) {
        if (this->*kTools[i].dragging) releaseTool(Item(i));
      }
      break;
    case Step::Vegetable: {
      Vegetable v = kVegetableChain[round_];
      if (!vegetableDragging[v]) break;
      vegetableDragging[v] = false;
      sendBack(vegetables_[v], kVegetableHomes[v],
               [this, v] { playOn(soupTimeline, std::string(kVegetableNames[v]) + "Ani", true); });
      break;
    }
    case Step::Towel:
      if (towelDragging) releaseTool(towelItem);
      break;
    default:
      break;
  }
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
  skeleton.stopEffectsAndPlay("sounds/item-dragged.mp3");
  show(c.hand, false);
  c.drag.home = home;
  c.drag.returnHome(kReturnSeconds);
  unsigned pickUps = c.pickUps;
  Carried* carried = &c;
  skeleton.cues({{kReturnSeconds, [carried, pickUps, reArm] {
                    if (carried->pickUps == pickUps) reArm();
                  }}});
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
  skeleton.cues({{5, [this] { playOn(girlTimeline, "Breathing", true); }}});
  flying->removeFromParent();
}

void Treatment::play(const std::string& animation, bool loop) {
  playOn(skeleton.mainTimeline, animation, loop);
}

engine::Node* Treatment::node(const char* name) const {
  return skeleton.find({name});
}
