/*
 * Builds the cat dress-up level from its node file, plays a scripted entrance, and turns touches
 * on tabs, arrows and thumbnails into clothes on the cat. One category number, 0 to 4, links the
 * tab, the row of kCategories, the settings key and the slot in grid.applied. A picked thumbnail
 * goes from touchBegan through updateTexture, which leaves the flight to the grid, and ends in
 * arrive, where the target gets its texture and the cat reacts. Progress is worked out from
 * grid.applied, so a newly dressed category moves the step number on by itself.
 */
#include "game/scenes/levels/GamePlaySceneCat.h"

#include <algorithm>

#include "engine/random.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/levels/Tools.h"

namespace {

// Per category: the target's path under "cat", the arrival sound and burst, the reaction and
// how long it lasts before the cat breathes again.
struct Category {
  // An initializer_list does not own its strings. It stays valid here because the table is
  // brace-initialised at namespace scope, which keeps the backing arrays alive as long as the
  // table.
  std::initializer_list<const char*> path;
  const char* sound;
  const char* burst;
  const char* reaction;
  float back;
};
// The row order is fixed by the tabs: row 4, the tail decoration, answers to "btn4". Moving a row
// without its tab would put items on the wrong part of the cat and store them under another key.
const Category kCategories[] = {
    {{"mainBone", "dress"},
     "sounds/cat-sound/0.mp3",
     "particles/dressExplosion3.plist",
     "ani1",
     1.25f},
    {{"mainBone", "faceBone", "cap"},
     "sounds/cat-sound/1.mp3",
     "particles/dressExplosion4.plist",
     "ani2",
     1.25f},
    {{"mainBone", "faceBone", "necklace"},
     "sounds/cat-sound/cat.mp3",
     "particles/dressExplosion2.plist",
     "ani3",
     1.25f},
    {{"bone"}, "sounds/cat-sound/0.mp3", "particles/itemExplosion.plist", "ani5", 1.25f},
    {{"mainBone", "tailBone", "deco"},
     "sounds/cat-sound/1.mp3",
     "particles/dressExplosion4.plist",
     "ani4",
     4.0f},
};
// Kept by hand: it must equal the number of rows above, since buildGrid indexes the table up to
// this count.
constexpr int kCategoryCount = 5;

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneCat::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneCat> GamePlaySceneCat::create() {
  return engine::createInit<GamePlaySceneCat>();
}

bool GamePlaySceneCat::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = "Cat.csb";
  setup.rowChrome = true;
  setup.captureHidden = {"grid", "btn0", "btn1", "btn2", "btn3", "btn4"};
  // The builders below look nodes up in the tree set up here, so a failure has to leave before
  // them.
  if (!initLevel(setup)) return false;
  buildContent();
  buildGrid();
  setSceneScale(this);
  return true;
}

void GamePlaySceneCat::buildContent() {
  engine::Node* cat = skeleton.find({"cat"});
  catTimeline = skeleton.attachTimeline(cat, "catSkeleton.csb");
  playOn(catTimeline, "breathing", true);
  engine::Node* popup = skeleton.find({"popup"});
  popupTimeline = skeleton.attachTimeline(popup, "catPopup.csb");
  girlTimeline = skeleton.attachTimeline(childAt(popup, {"girl"}), "measurementGirl.csb");
  playOn(girlTimeline, "Breathing", true);
}

void GamePlaySceneCat::buildGrid() {
  ItemGrid::Setup g;
  g.grid = skeleton.find({"grid"});
  g.upName = "up";
  g.downName = "down";
  engine::Node* cat = skeleton.find({"cat"});
  for (int c = 0; c < kCategoryCount; ++c) {
    g.tabs.push_back(skeleton.find({("btn" + std::to_string(c)).c_str()}));
    // Tabs and targets are pushed in the same pass, which keeps their indices equal. The cast
    // gives null when the node is absent or is not a sprite.
    g.targets.push_back(dynamic_cast<engine::Sprite*>(childAt(cat, kCategories[c].path)));
  }
  g.categoryCount = kCategoryCount;
  g.pageCount = 4;
  g.slotsPerPage = 3;
  g.slotPositions = {{82.16f, 73.68f}, {260.25f, 73.68f}, {415.81f, 73.68f}};
  g.folderPrefix = "cat/item";
  grid.build(*this, g);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);
}

// The girl comes in and talks, then the five tabs come in: 6 s in all. Nothing is stopped first.
void GamePlaySceneCat::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  playEffect("sounds/pop_up_open.mp3");
  playOn(skeleton.mainTimeline, "girlCome", false);
  // Each delay counts from the cue before it: the girl starts talking at 0.67 s, her popup closes
  // at 4.67 s, she leaves at 5.34 s and the tabs come in at 6.01 s.
  skeleton.cues({{0.67f,
                  [this] {
                    playEffect("sounds/pop_up_open.mp3");
                    playOn(popupTimeline, "popupCome", false);
                    playEffect("sounds/popup/13.mp3");
                    playOn(girlTimeline, "speaking", true);
                  }},
                 {4.0f,
                  [this] {
                    playEffect("sounds/pop_up_close.mp3");
                    playOn(popupTimeline, "popupBack", false);
                    playOn(girlTimeline, "Breathing", true);
                  }},
                 {0.67f,
                  [this] {
                    playEffect("sounds/pop_up_close.mp3");
                    playOn(skeleton.mainTimeline, "girlOut", false);
                  }},
                 {0.67f, [this] {
                    playEffect("sounds/pop_up_open.mp3");
                    playOn(skeleton.mainTimeline, "buttonCome", false);
                    // Until this is set stepIndex reports 0, whatever has been applied. The touch
                    // handler does not test step_.
                    step_ = Step::Dressing;
                  }}});
}

std::vector<std::string> GamePlaySceneCat::stepNames() const {
  std::vector<std::string> names = {"intro", "dressing"};
  for (int k = 1; k <= kCategoryCount; ++k)
    names.push_back("categories dressed: " + std::to_string(k));
  return names;
}

// Counts categories, not picks: with a dress and a cap on, the result is 1 + 2 = 3, the row
// "categories dressed: 2". Swapping the dress for another leaves it at 3.
int GamePlaySceneCat::stepIndex() const {
  if (step_ == Step::Intro) return 0;
  return 1 + static_cast<int>(std::count(grid.applied.begin(), grid.applied.end(), true));
}

// Tabs are tested first, then arrows, then thumbnails, and the first two return at once, so one
// touch cannot both change the page and pick an item.
bool GamePlaySceneCat::touchBegan(const engine::Touch& touch) {
  int tab = grid.gridTabsEnabled ? grid.tabAt(touch.location) : -1;
  if (tab >= 0) {
    grid.selectTab(tab, false);
    if (grid.setup.grid) grid.setup.grid->setVisible(true);
    gridFun();
    return false;
  }
  if (grid.pageArrows(touch.location)) return false;
  if (ItemGrid::Pick pick = grid.pickAt(touch.location, 7)) {
    chosenTexturePath = pick.picture;
    updateTexture(pick.category, chosenTexturePath, pick.thumbnail, pick.target, pick.item);
    gridFunOut();
  }
  return true;
}

void GamePlaySceneCat::gridFun() {
  grid.gridFun();
}

void GamePlaySceneCat::updateTexture(int category, const std::string& texturePath,
                                     engine::Sprite* source, engine::Sprite* target,
                                     int itemIndex) {
  // The captures are copies, the path included. The callback runs later, when chosenTexturePath
  // may already hold the next pick, so a reference would be unsound.
  grid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arrive(category, texturePath, target, itemIndex, flying);
  });
}

// The end of a flight. The target is made visible as well as retextured, because a category not
// dressed yet may still be hidden.
void GamePlaySceneCat::arrive(int category, const std::string& texturePath, engine::Sprite* target,
                              int item, engine::Sprite* flying) {
  const Category& c = kCategories[category];
  target->setVisible(true);
  playEffect(ItemGrid::arrivalVoice());
  target->setTexture(texturePath);
  playEffect(c.sound);
  playEffect("sounds/completion.mp3");
  engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  grid.applied[category] = true;
  LevelParticles::burst(skeleton.particles.get(c.burst));
  playOn(catTimeline, c.reaction, false);
  // The reaction plays once, so breathing has to be started again by a timed cue; the wait comes
  // from the row, 4 s for the tail and 1.25 s for the others.
  skeleton.cues({{c.back, [this] { playOn(catTimeline, "breathing", true); }}});
  flying->removeFromParent();
}
