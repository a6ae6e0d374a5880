#include <gtest/gtest.h>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneTruckCleaning.h"
#include "level_fixture.h"

using namespace engine;

namespace {

using Step = GamePlaySceneTruckCleaning::Step;

class TruckTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    auto scene = GamePlaySceneTruckCleaning::createScene();
    ASSERT_TRUE(scene);
    truck = static_cast<GamePlaySceneTruckCleaning*>(scene->children()[0].get());
    run(scene);
  }
  void afterIntro() { seconds(14.2f); }  // the tabs are in and blinking 13.7 s after entry
  Node* node(const char* name) { return truck->skeleton.find({name}); }
  Sprite* carPart(const char* name) {
    return static_cast<Sprite*>(truck->skeleton.find({"car", name}));
  }
  int opacity(const char* spot) { return node(spot)->opacity(); }
  // Dressing done and the sign on the roof: the towel's turn.
  void toTowel() {
    afterIntro();
    tap(centre(truck->tick));
    seconds(2.5f);
    ASSERT_EQ(truck->step(), Step::ShopSign);
    down(centre(truck->firstTool.button));
    move(centre(truck->firstToolRect));
    up(centre(truck->firstToolRect));
    seconds(1.1f);
    ASSERT_EQ(truck->step(), Step::Towel);
  }
  // The towel's three spots almost clean, finished by one wipe: the duster's turn.
  void toDuster() {
    toTowel();
    for (const char* spot : {"dust1", "dust2", "dust3"})
      node(spot)->setOpacity(14);
    down(centre(truck->towel.button));
    move(centre(node("towelRect")));
    up(centre(node("towelRect")));
    seconds(2.1f);
    ASSERT_EQ(truck->step(), Step::Duster);
  }
  // A point between two zones' centres, where the tool covers both.
  static Vec2 between(const Node* a, const Node* b) { return (centre(a) + centre(b)) * 0.5f; }
  size_t effects(const char* file) const { return count("effect", file); }
  LevelUp* popup() const {
    for (auto& child : truck->children())
      if (auto* p = dynamic_cast<LevelUp*>(child.get())) return p;
    return nullptr;
  }
  GamePlaySceneTruckCleaning* truck = nullptr;
};

TEST_F(TruckTest, EachCategoryDressesItsPartAndATyreDressesBothWheels) {
  struct Case {
    int category, item;
    const char* target;  // under "car"; null: the body itself
    std::string picture;
  };
  const Case cases[] = {{0, 5, "tire1", "Truck/item0/5.png"},
                        {1, 6, "lights", "Truck/item1/6.png"},
                        {2, 11, nullptr, "Truck/item2/11.png"}};
  afterIntro();
  carPart("tire2")->setVisible(false);  // the rear tyre is shown by the tyre's arrival
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    tap(centre(truck->grid.setup.tabs[c.category]));
    seconds(0.5f);  // the picker slides in
    while (truck->grid.currentPage != c.item / 4)
      tap(centre(truck->grid.up));
    tap(centre(truck->grid.thumbnails[c.category][c.item]));
    seconds(0.8f);
    Sprite* target = c.target ? carPart(c.target) : static_cast<Sprite*>(node("car"));
    EXPECT_EQ(target->texturePath(), c.picture);
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(Settings::instance().describe(keys::GirlDressUp[c.category]), std::to_string(c.item));
  }
  EXPECT_EQ(carPart("tire2")->texturePath(), "Truck/item0/5B.png");
  EXPECT_TRUE(carPart("tire2")->isVisible());
  EXPECT_EQ(carPart("tire1")->texturePath(), "Truck/item0/5.png");  // the others left it alone
  EXPECT_EQ(truck->childByName("flying"), nullptr);
}

TEST_F(TruckTest, TickWorksOnceAndBeforeAnyChoice) {
  afterIntro();
  Vec2 tick = centre(truck->tick);
  tap(tick);
  EXPECT_EQ(truck->step(), Step::Intro);  // nothing dressed, and the tools are still to come
  tap(tick);                              // still under the finger as it starts to leave
  EXPECT_EQ(count("played", "gridButtonsAndItemsOut"), 1u);
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), 1u);
  seconds(1.5f);
  EXPECT_EQ(count("played", "GridToolsCome"), 1u);
  EXPECT_EQ(truck->step(), Step::Intro);
  seconds(0.9f);
  EXPECT_EQ(truck->step(), Step::ShopSign);
  EXPECT_EQ(truck->skeleton.mainTimeline->currentAnimation(), "btn0_0Blink");
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(Settings::instance().describe(keys::GirlDressUp[c]), "0");
}

TEST_F(TruckTest, TheSignSnapsOntoTheRoofAndItsDropSoundIsCutAtOnce) {
  afterIntro();
  tap(centre(truck->tick));
  seconds(2.5f);
  down(centre(truck->firstTool.button));
  EXPECT_FALSE(truck->firstTool.button->isVisible());
  EXPECT_TRUE(truck->firstTool.carried->isVisible());
  seen.clear();
  move(centre(truck->firstToolRect));
  EXPECT_TRUE(truck->firstToolPlaced->isVisible());
  EXPECT_FALSE(truck->firstTool.carried->isVisible());
  auto audio = std::vector<std::string>{};
  for (auto& o : seen)
    if (o.kind == "effect" || o.kind == "effects-stop") audio.push_back(o.kind + " " + o.name);
  ASSERT_GE(audio.size(), 2u);
  EXPECT_EQ(audio[audio.size() - 2], "effect sounds/item-dragged.mp3");
  EXPECT_EQ(audio.back(), "effects-stop ");  // nothing played in between: the drop is silent
  // Its button is back at once, but the sign on the roof cannot be taken from it again.
  ASSERT_TRUE(truck->firstTool.button->isVisible());
  size_t picks = effects("sounds/item-Pick.mp3");
  down(centre(truck->firstTool.button), 1);
  EXPECT_FALSE(truck->firstTool.carried->isVisible());
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), picks);
  seconds(0.5f);
  // The finger that placed it no longer holds it: a release sends nothing home.
  up(centre(truck->firstToolRect));
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), picks);
  auto* burst = dynamic_cast<ParticleSystem*>(node("part1"));
  ASSERT_NE(burst, nullptr);
  EXPECT_TRUE(burst->isVisible());
  EXPECT_TRUE(burst->isActive());
  EXPECT_EQ(truck->step(), Step::ShopSign);  // until the towel's button blinks
  seconds(0.5f);
  EXPECT_EQ(truck->step(), Step::Towel);
  EXPECT_EQ(truck->skeleton.mainTimeline->currentAnimation(), "btn1_0Blink");
}

TEST_F(TruckTest, ATowelMoveOverTwoZonesRubsBothSpotsAndNoOther) {
  toTowel();
  down(centre(truck->towel.button));
  EXPECT_TRUE(truck->towel.carried->isVisible());
  move(between(node("towelRect"), node("towelRect1")));
  EXPECT_EQ(opacity("dust1"), 254);
  EXPECT_EQ(opacity("dust2"), 254);
  EXPECT_EQ(opacity("dust3"), 255);
  EXPECT_EQ(truck->rubCounter, 2);
  move(centre(node("towelRect2")));
  EXPECT_EQ(opacity("dust1"), 254);
  EXPECT_EQ(opacity("dust2"), 254);
  EXPECT_EQ(opacity("dust3"), 254);
  EXPECT_EQ(truck->rubCounter, 3);
  // The duster's spots are the duster's: the towel over them does nothing.
  move(centre(node("DustRect")));
  EXPECT_EQ(opacity("dust4"), 255);
  EXPECT_EQ(truck->rubCounter, 3);
}

TEST_F(TruckTest, AReleasedTowelGoesHomeAndKeepsItsProgress) {
  toTowel();
  Vec2 spot = centre(node("towelRect"));
  down(centre(truck->towel.button));
  for (int i = 0; i < 5; ++i)
    move(spot + Vec2{i % 2 ? 3.0f : -3.0f, 0});
  size_t picks = effects("sounds/item-Pick.mp3");
  up(spot);
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), picks + 1);
  EXPECT_EQ(truck->step(), Step::Towel);
  seconds(0.5f);
  EXPECT_TRUE(truck->towel.button->isVisible());
  EXPECT_FALSE(truck->towel.carried->isVisible());
  EXPECT_EQ(truck->skeleton.mainTimeline->currentAnimation(), "btn1_0Blink");
  seconds(0.6f);
  EXPECT_EQ(truck->towel.carried->position(), truck->towel.rest);
  EXPECT_EQ(opacity("dust1"), 250);
  EXPECT_EQ(truck->rubCounter, 5);
  down(centre(truck->towel.button));
  move(spot);
  EXPECT_EQ(opacity("dust1"), 249);
  EXPECT_EQ(truck->rubCounter, 6);
}

TEST_F(TruckTest, AFaintSpotIsWipedCleanAndEveryThirtiethRubPuffs) {
  toTowel();
  Vec2 spot = centre(node("towelRect"));
  node("dust1")->setOpacity(11);
  truck->rubCounter = 28;
  size_t drops = effects("sounds/item-dragged.mp3");  // the sign's
  down(centre(truck->towel.button));
  move(spot);
  EXPECT_EQ(opacity("dust1"), 10);
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 0u);
  auto* clean = dynamic_cast<ParticleSystem*>(node("part3"));
  auto* puff = dynamic_cast<ParticleSystem*>(node("part2"));
  ASSERT_TRUE(clean && puff);
  EXPECT_TRUE(puff->isVisible());
  EXPECT_FALSE(clean->isVisible());
  move(spot + Vec2{2, 0});  // the 30th rub
  EXPECT_EQ(opacity("dust1"), 0);
  EXPECT_TRUE(clean->isVisible());
  EXPECT_TRUE(clean->isActive());
  EXPECT_EQ(truck->skeleton.hint->childByName("indi2")->opacity(), 0);
  EXPECT_EQ(truck->skeleton.hint->childByName("indi3")->opacity(), 255);
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 1u);
  EXPECT_TRUE(puff->isActive());
  move(spot);  // a clean spot stays clean; the rubs still count
  EXPECT_EQ(opacity("dust1"), 0);
  EXPECT_EQ(truck->rubCounter, 31);
  // The other two spots are still dirty: the towel is still in the finger.
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), drops);
  EXPECT_TRUE(truck->towel.carried->isVisible());
  EXPECT_EQ(truck->towel.carried->position(), spot);
}

TEST_F(TruckTest, SpotsBelowFifteenFinishTheTowelAndTheDusterFollows) {
  toTowel();
  node("dust1")->setOpacity(14);
  node("dust2")->setOpacity(14);
  node("dust3")->setOpacity(15);                      // not yet clean
  size_t drops = effects("sounds/item-dragged.mp3");  // the sign's
  down(centre(truck->towel.button));
  move(centre(node("towelRect")));
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), drops);
  move(centre(node("towelRect2")));
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), drops + 1);
  EXPECT_EQ(truck->step(), Step::Towel);
  EXPECT_EQ(truck->rubCounter, 0);
  for (const char* spot : {"dust1", "dust2", "dust3"})
    EXPECT_EQ(opacity(spot), 0) << spot;
  size_t picks = effects("sounds/item-Pick.mp3");
  up(centre(node("towelRect2")));  // a release after the step sends nothing home
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), picks);
  seconds(1.0f);
  EXPECT_FALSE(truck->towel.carried->isVisible());
  EXPECT_TRUE(truck->towel.button->isVisible());
  EXPECT_EQ(truck->towel.carried->position(), truck->towel.rest);
  EXPECT_EQ(truck->step(), Step::Towel);
  seconds(1.0f);
  EXPECT_EQ(truck->step(), Step::Duster);
  EXPECT_EQ(truck->skeleton.mainTimeline->currentAnimation(), "btn2_0Blink");
}

TEST_F(TruckTest, TheClientComesBackAndThePopupOpensAfterTheLastDust) {
  toDuster();
  for (const char* spot : {"dust4", "dust5", "dust6"})
    node(spot)->setOpacity(15);
  down(centre(truck->duster.button));
  EXPECT_TRUE(truck->duster.carried->isVisible());
  seen.clear();
  move(between(node("DustRect"), node("DustRect1")));
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), 0u);  // two spots still dirty
  move(centre(node("DustRect2")));                    // the last spot below 15: the closing step
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), 1u);
  EXPECT_EQ(truck->step(), Step::Duster);
  up(centre(node("DustRect2")));
  // The closing step's frame and the release's count too: 126 frames are 4.2 s of the
  // 1 + 1 + 0.866 + 0.866 + 0.5 = 4.232 s, and the next frame passes it.
  frames(124);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(count("played", "GridToolsOut"), 1u);
  EXPECT_EQ(count("played", "girlCome1"), 1u);
  EXPECT_EQ(count("played", "Breathing"), 1u);
  frames(1);
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->levelNumber, 5);
  EXPECT_EQ(effects("sounds/spa/when-finalized.mp3"), 1u);
}

TEST_F(TruckTest, AToolButtonTakesNoTapWhileItsToolIsStillOnItsWayHome) {
  toTowel();
  Vec2 button = centre(truck->towel.button);
  down(button);
  move(centre(node("towelRect")));
  up(centre(node("towelRect")));
  seconds(0.2f);
  size_t picks = effects("sounds/item-Pick.mp3");
  tap(button);  // hidden: the towel is gliding back
  EXPECT_EQ(effects("sounds/item-Pick.mp3"), picks);
  seconds(0.4f);
  ASSERT_TRUE(truck->towel.button->isVisible());
  // Taken up again while the glide home still runs: it stays under the finger.
  down(button);
  EXPECT_FALSE(truck->towel.button->isVisible());
  Vec2 finger = centre(node("towelRect1"));
  move(finger);
  frames(3);
  EXPECT_EQ(truck->towel.carried->position(), finger);
  EXPECT_TRUE(truck->towel.carried->isVisible());
}

TEST_F(TruckTest, BuildsEveryNodeTheStepsUse) {
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "3");
  EXPECT_EQ(Settings::instance().describe(keys::GirlDressUp[5]), "0");
  EXPECT_TRUE(truck->tick && truck->firstToolRect && truck->firstToolPlaced);
  for (auto* tool : {&truck->firstTool, &truck->towel, &truck->duster})
    EXPECT_TRUE(tool->button && tool->carried);
  for (auto* zones : {&truck->towelZones, &truck->dusterZones}) {
    ASSERT_EQ(zones->zones.size(), 3u);
    for (auto& z : zones->zones)
      EXPECT_TRUE(z.zone && z.spot && z.rubbing && z.clean && z.marker);
  }
  EXPECT_TRUE(truck->popupTimeline && truck->girlTimeline && truck->skeleton.hintTimeline);
  ASSERT_EQ(truck->grid.setup.targets.size(), 3u);
  for (Sprite* target : truck->grid.setup.targets)
    EXPECT_NE(target, nullptr);
  EXPECT_EQ(truck->grid.thumbnails[1][7]->texturePath(), "Truck/item1/small/7.png");
  EXPECT_EQ(truck->grid.thumbnails[1][7]->position(), (Vec2{405.74f, 45.75f}));
  // Things the player must not reach yet wait below or beside the screen.
  const Rect screen{{0, 0}, {640, 960}};
  for (const char* name : {"btn0", "tick", "btn0_0", "btn2_0", "car", "dust6", "btn0_0Rect"})
    EXPECT_FALSE(screen.intersects(node(name)->worldBoundingBox())) << name;
  EXPECT_TRUE(logs.empty()) << logs.front();
}

}  // namespace
