/*
 * Sets up the content of level 2 and carries each item pick from the list to its sprite. init()
 * finds the nodes and timelines first, then builds the item grid on them. A picked thumbnail flies
 * to its target; on landing, arrive() swaps the texture and stores the item number in the
 * settings. transferStyling() later reads those numbers back to dress the client, while a necklace
 * lands directly on her and is not stored.
 */
#include "game/scenes/levels/GamePlaySceneMeasurment.h"

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"

namespace {

// Per category: the target under the panel's "dress" (null: that dress itself, or the client's
// necklace), the key the choice is stored under, the arrival burst and the second girl's
// reaction (none for the necklace).
struct Category {
  const char* part;
  const char* key;
  const char* burst;
  const char* reaction;
};
// The row order is the category number, shared by the grid's targets and keys::GirlDressUp, and
// the last row must stay at kNecklaces (4).
const Category kCategories[] = {
    {"deco", keys::deco, "particles/dressExplosion3.plist", "ani2"},
    {"sticker", keys::sticker, "particles/dressExplosion4.plist", "ani2"},
    {"upper", keys::upper, "particles/dressExplosion2.plist", "ani1"},
    {nullptr, keys::dress, "particles/itemExplosion.plist", "ani2"},
    {nullptr, nullptr, "particles/dressExplosion4.plist", nullptr},
};
constexpr int kCategoryCount = 5;
// Tabs cover categories 0-3; the necklace button selects category 4 itself.
constexpr int kTabCount = 4;
constexpr int kDecorations = 3;  // categories 0-2 decorate; 3 is the dress itself

}  // namespace

engine::RefPtr<engine::Scene> GamePlaySceneMeasurment::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<GamePlaySceneMeasurment> GamePlaySceneMeasurment::create() {
  return engine::createInit<GamePlaySceneMeasurment>();
}

// buildContent() must run before buildGrid(), which reaches the necklace sprite through client.
bool GamePlaySceneMeasurment::init() {
  LevelSkeleton::Setup setup;
  setup.nodeFile = "Measurment.csb";
  // These are the keys arrive() writes; transferStyling() takes a stored value above 0 as a
  // choice, so one left from an earlier play would count.
  setup.resetKeys = {keys::deco, keys::sticker, keys::upper, keys::dress};
  setup.extraParticles = {{"2nd/explosion_New.plist", 6}};
  setup.captureHidden = {"buttonGrid", "b0", "b1", "b2", "b3"};
  if (!initLevel(setup)) return false;
  buildContent();
  buildGrid();
  setSceneScale(this);
  return true;
}

void GamePlaySceneMeasurment::buildContent() {
  stepTimeline = skeleton.mainTimeline;
  girl1Timeline = skeleton.attachTimeline(skeleton.find({"girl1"}), "measurementGirl.csb");
  play(girl1Timeline, "Breating", true);
  engine::Node* girl2 = skeleton.find({"girl2"});
  girl2Timeline = skeleton.attachTimeline(girl2, "TailorGirl.csb");
  play(girl2Timeline, "breathing", true);
  client = girl2 ? girl2->childByName("mainBone") : nullptr;
  dressDesign = skeleton.find({"dressDesign"});
  dressDesignTimeline = skeleton.attachTimeline(dressDesign, "measurmentDressDesign.csb");
  skeleton.attachHint("indication", "MeasurmentIndication.csb");
  indicationTimeline = skeleton.hintTimeline;
  dressStyling = skeleton.find({"dressStyling"});
}

// Stops at the first missing name and returns null; an empty path gives client itself.
engine::Node* GamePlaySceneMeasurment::clientNode(std::initializer_list<const char*> path) const {
  engine::Node* n = client;
  for (const char* name : path)
    n = n ? n->childByName(name) : nullptr;
  return n;
}

engine::Node* GamePlaySceneMeasurment::clientPart(const char* name) const {
  return clientNode({"upperMostBone", "upperBone", name});
}

void GamePlaySceneMeasurment::buildGrid() {
  ItemGrid::Setup g;
  g.grid = skeleton.find({"dressStyling", "grid"});
  g.upName = "up";
  g.downName = "down";
  for (int i = 0; i < kTabCount; ++i)
    g.tabs.push_back(skeleton.find({"dressStyling", ("btn" + std::to_string(i)).c_str()}));
  engine::Node* dress = skeleton.find({"dressStyling", "dress"});
  // Categories 0-2 aim at a child of the panel's dress, 3 at the dress itself and 4 at the
  // client's necklace. A missing node or one that is no sprite is still pushed, as null, so that
  // indexes keep matching categories.
  for (int c = 0; c < kCategoryCount; ++c) {
    engine::Node* target = dress;
    if (c == kNecklaces) {
      target = clientPart("necklace");
    } else if (kCategories[c].part && dress) {
      target = dress->childByName(kCategories[c].part);
    }
    g.targets.push_back(dynamic_cast<engine::Sprite*>(target));
  }
  g.categoryCount = kCategoryCount;
  g.pageCount = 4;
  g.slotsPerPage = 3;
  g.slotPositions = {{64.67f, 440.61f}, {64.67f, 283.59f}, {64.67f, 122.89f}};
  g.folderPrefix = "measurment/item";
  grid.build(*this, g);
  grid.gridTabsEnabled = true;
  skeleton.attach(grid);

  // The necklaces have a list of their own, with the same slots and arrows.
  grid1 = skeleton.find({"grid1"});
  if (!grid1) return;
  // Changes the grid's own setup, since g has already been handed to build().
  grid.setup.lists.assign(kCategoryCount, nullptr);
  grid.setup.lists[kNecklaces] = grid1;
  necklaceUp = grid1->childByName("up");
  necklaceDown = grid1->childByName("down");
  if (grid.thumbnails.size() <= static_cast<size_t>(kNecklaces)) return;
  for (engine::Sprite* thumb : grid.thumbnails[kNecklaces]) {
    // Holds a reference while the thumbnail has no parent; without it, removal could free the
    // sprite before grid1 takes it.
    engine::RefPtr<engine::Sprite> keep(thumb);
    thumb->removeFromParent();
    grid1->addChild(keep, 3);
  }
}

void GamePlaySceneMeasurment::entered() {
  // Once the first curtain has its timeline, further calls leave both curtains running as they
  // are.
  if (!curtain1Timeline) {
    curtain1Timeline =
        skeleton.attachTimeline(skeleton.find({"curtain1"}), "measurementCurtain1.csb");
    curtain2Timeline =
        skeleton.attachTimeline(skeleton.find({"curtain2"}), "measurementCurtain2.csb");
    play(curtain1Timeline, "ani1", true);
    play(curtain2Timeline, "ani1", true);
  }
}

void GamePlaySceneMeasurment::gridFun() {
  grid.gridFun();
}

void GamePlaySceneMeasurment::updateTexture(int category, const std::string& texturePath,
                                            engine::Sprite* source, engine::Sprite* target,
                                            int itemIndex) {
  // The lambda copies the path, because the caller passes chosenTexturePath, which the next pick
  // overwrites while this one may still be flying.
  grid.flyIn(texturePath, source, target, [=, this](engine::Sprite* flying) {
    arrive(category, texturePath, target, itemIndex, flying);
  });
}

void GamePlaySceneMeasurment::arrive(int category, const std::string& texturePath,
                                     engine::Sprite* target, int item, engine::Sprite* flying) {
  const Category& c = kCategories[category];
  target->setVisible(true);
  playEffect(ItemGrid::arrivalVoice());
  target->setTexture(texturePath);
  // The necklace row has no key, so nothing is stored and GirlDressUp is never indexed with 4.
  if (c.key) {
    engine::Settings::instance().setInt(c.key, item);
    engine::Settings::instance().setInt(keys::GirlDressUp[category], item);
  }
  playEffect("sounds/completion.mp3");
  LevelParticles::burst(skeleton.particles.get(c.burst));
  if (c.reaction) {
    play(girl1Timeline, c.reaction);
    skeleton.cues({{4.0f, [this] { play(girl1Timeline, "breahing_Bridal_Spa", true); }}});
  }
  flying->removeFromParent();
}

// Runs once the styling panel has left, before the necklace step opens.
void GamePlaySceneMeasurment::transferStyling() {
  auto& settings = engine::Settings::instance();
  for (int c = 0; c < kDecorations; ++c) {
    int item = settings.getInt(kCategories[c].key, 0);
    auto* part = dynamic_cast<engine::Sprite*>(clientPart(kCategories[c].part));
    if (item <= 0 || !part) continue;
    part->setVisible(true);
    part->setTexture(grid.picture(c, item));
  }
  int dress = settings.getInt(keys::dress, 0);
  auto* styled = dynamic_cast<engine::Sprite*>(clientPart("newDress1"));
  // With no dress chosen, the plain one shown by clothCut() stays on, along with the decorations
  // set above.
  if (dress <= 0 || !styled) return;
  if (engine::Node* plain = clientPart("newDress")) plain->setVisible(false);
  styled->setVisible(true);
  // Dress 2, for example, gives "measurment/item3/2.png": the grid's folder prefix followed by
  // category 3.
  styled->setTexture("measurment/item3/" + std::to_string(dress) + ".png");
}
