/*
 * Plays the room-cleaning level through touches and simulated time and checks what the player
 * would see and hear. The fixture starts the level's scene before each test; the helpers then
 * press, move and lift fingers at the centres of its nodes, or jump ahead by playing an animation
 * or opening a step directly. Results are read from the level's public state, from its nodes and
 * timelines, and from the recorded effects and setting writes. Waits are chosen to fall just
 * before or just after a timed event, so changing a delay in the level usually means changing the
 * seconds here too.
 */
#include <gtest/gtest.h>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneRoomCleaning.h"
#include "level_fixture.h"

using namespace engine;

namespace {

// The visible area in world coordinates; a node whose box does not meet it cannot be touched by
// the player.
const Rect kScreen{{0, 0}, {640, 960}};
using Step = GamePlaySceneRoomCleaning::Step;

// Every test begins at the first moment of the intro. A test that needs a tool waits with
// afterIntro() or opens a later step itself.
class RoomCleaningTest : public LevelTest {
 protected:
  // The stale values must be in the settings before the scene is created: creation is what resets
  // them, and the content test later expects to read "0" instead of 7.
  void SetUp() override {
    LevelTest::SetUp();
    for (const char* key : keys::GirlDressUp)
      Settings::instance().setInt(key, 7);  // left over from an earlier play
    start();
  }
  // Relies on the level's layer being the first child of its scene. A failed assertion here leaves
  // only this helper, with level still null.
  void start() {
    auto scene = GamePlaySceneRoomCleaning::createScene();
    ASSERT_TRUE(scene);
    level = static_cast<GamePlaySceneRoomCleaning*>(scene->children()[0].get());
    run(scene);
  }
  void afterIntro() { seconds(11.5f); }  // the duster blinks 11.2 s after entry
  Node* at(std::initializer_list<const char*> path) const { return level->skeleton.find(path); }
  Node* at(const std::string& name) const { return at({name.c_str()}); }
  Vec2 centreOf(const std::string& name) const { return centre(at(name)); }
  // Brings a panel or a character in the way its step does, without the steps before it.
  void bringIn(const char* animation) {
    // Plays the panel's animation without opening a step, so step() still reads Intro afterwards.
    // The 0.6 s lets the panel reach the screen before its nodes' centres are used as touch
    // points.
    level->skeleton.mainTimeline->play(animation, false);
    seconds(0.6f);
  }
  // Takes the tool with a press on its button and puts it on the spot: one move there.
  void toolOnto(const std::string& button, Vec2 where) {
    // The press hides the button and puts the tool in the finger. There is no release here: the
    // finger is still down on return, so a test can go on with move() or let go with up().
    down(centreOf(button));
    move(where);
  }
  size_t effects(const std::string& file) const { return count("effect", file); }
  // Allows for rounding in positions that a return movement has brought back, where an exact
  // comparison could fail.
  static bool near(Vec2 a, Vec2 b) {
    return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f;
  }
  // Points into the running scene and does not own it; after a replay it still refers to the
  // earlier level.
  GamePlaySceneRoomCleaning* level = nullptr;
};

TEST_F(RoomCleaningTest, ContentHoldsEveryNodeTheLevelFinds) {
  // Each entry is a chain of child names, walked one generation at a time from the main node, so a
  // node that was moved to another parent is noticed as well as a missing one.
  std::vector<std::vector<const char*>> paths = {
      {"Indication"},
      {"Girl"},
      {"Girl", "girl"},
      {"Girl", "popup", "text1"},
      {"Girl", "popup", "text2"},
      {"Girl", "girl", "BodyBone", "measurebone", "measure1"},
      {"Girl", "girl", "BodyBone", "measurebone", "measure2"},
      {"StichingMachine", "Machine"},
      {"StichingMachine", "Machine", "curtainCloth"},
      {"StichingMachine", "Machine", "pin1"},
      {"Grid", "Up"},
      {"Grid", "Down"},
      {"ItemsGrid2"},
      {"tick"},
      {"dustingbrush"},
      {"windhowspray", "sprayParticle"},
      {"colorbrush"},
      {"colorbrush_0"},
      {"btn0"},
      {"btn1"},
      {"btn2"},
      {"Sticker"},
      {"stichmachine"},
      {"Table"},
      {"Curtian"},
      {"GridCurtain", "5"},
      {"GridCurtain", "tickcurtain"},
      {"dummydress", "dress"},
      {"GridCloth", "5"},
      {"GridCloth", "tickcloth"},
      {"btn3_0"},
      {"btn3_1"},
      {"btn3_2"},
      {"btn3_3"},
      {"measure"},
      {"rect"},
      {"Shelf", "5"},
      {"5"},
      {"5_0"}};
  // Once a name is not found the walk stays at null, so a missing parent gives a failed
  // expectation with the path's last name instead of a crash.
  for (auto& path : paths) {
    Node* n = level->skeleton.main;
    for (const char* name : path)
      n = n ? n->childByName(name) : nullptr;
    EXPECT_NE(n, nullptr) << path.back();
  }
  // The cast makes sure these are particle systems and not merely nodes with the right names.
  for (int i = 1; i <= 25; ++i)
    EXPECT_NE(dynamic_cast<ParticleSystem*>(at("part" + std::to_string(i))), nullptr) << i;
  // Rubbing uses all four parts of a zone, and it lowers the spot's opacity from 255, so a spot
  // must start fully opaque.
  for (auto* set : {&level->dustingSpots, &level->spraySpots}) {
    for (auto& s : set->zones) {
      EXPECT_TRUE(s.spot && s.rubbing && s.clean && s.marker);
      EXPECT_EQ(s.spot->opacity(), 255);
    }
  }
  // Must stop the test on failure, since category 3 is indexed next. Its item 6 stands as a sample
  // for the texture path and the layout.
  ASSERT_EQ(level->grid.thumbnails.size(), 4u);
  EXPECT_EQ(level->grid.thumbnails[3][6]->texturePath(), "roomdecoration/item3/small/6.png");
  EXPECT_EQ(level->grid.thumbnails[3][6]->position(), (Vec2{328.25f, 72.87f}));
  for (Sprite* target : level->grid.setup.targets)
    EXPECT_NE(target, nullptr);
  EXPECT_GT(level->grid.up->runningActionCount(), 0u);  // the arrows shake
  EXPECT_EQ(level->skeleton.home->position(), (Vec2{604.83f, 901.05f}));
  EXPECT_NE(level->skeleton.particles.get("particles/firsrtsceneCompletion.plist"), nullptr);
  for (const char* key : keys::GirlDressUp)
    EXPECT_EQ(Settings::instance().describe(key), "0") << key;
  EXPECT_EQ(count("played", "breathing"), 1u);
  for (auto& line : logs)
    EXPECT_EQ(line.find("timeline:"), std::string::npos) << line;
}

TEST_F(RoomCleaningTest, EveryAnimationItPlaysExists) {
  // Animations are asked for by name at run time, so a renamed one would show up only when its
  // step is played. "breathing" and "Breathing" are two separate entries that differ in case; keep
  // both.
  struct {
    Timeline* timeline;
    std::vector<const char*> names;
  } timelines[] = {
      {level->skeleton.mainTimeline,
       {"GridCome",        "GridOut",          "item0Blink",      "item1Blink",
        "item2Blink",      "colorbrushAni",    "Grid2come",       "btn_I_Blink",
        "DownGridCome",    "DownGridOut",      "Grid2Out",        "grid3Come",
        "machineBtnBlink", "stichMachineCome", "stichMachineOut", "GridCurtianCome",
        "GridCurtainOut",  "ClothBtnBlink",    "GridClothCome",   "GridClothOut",
        "ShelfBtnBlink",   "GridShelfCome",    "GridShelfOut",    "MeasurementBtnBlink"}},
      {level->skeleton.hintTimeline,
       {"indi1", "indi2", "indi3", "indi4", "indi5", "indi6", "indi7", "indi8", "indi9", "indi10",
        "indi11", "indi12"}},
      {level->popupTimeline, {"girlCome1", "girlBack1", "popupCome1", "popupBack1"}},
      {level->girlTimeline, {"breathing", "Breathing", "speaking"}},
      {level->machineTimeline, {"machineAni"}}};
  for (auto& t : timelines) {
    ASSERT_NE(t.timeline, nullptr);
    for (const char* name : t.names)
      EXPECT_TRUE(t.timeline->hasAnimation(name)) << name;
  }
}

// What the steps bring in is out of reach until its animation has played.
TEST_F(RoomCleaningTest, PanelsAreOffScreenUntilTheirAnimationBringsThemIn) {
  // The order matters: all panels are brought in on the same level, one after another, so each
  // row's nodes must still be off-screen after the rows above it have played.
  struct {
    const char* animation;
    std::vector<const char*> nodes;
  } panels[] = {
      {"GridCome", {"btn0", "btn1", "btn2"}},
      {"Grid2come", {"ItemsGrid2", "btn_0", "btn_1", "btn_2", "btn_3", "tick"}},
      {"DownGridCome", {"Grid"}},
      {"grid3Come", {"btn3_0", "btn3_1", "btn3_2", "btn3_3"}},
      {"stichMachineCome", {"StichingMachine"}},
      {"GridCurtianCome", {"GridCurtain"}},
      {"GridClothCome", {"GridCloth"}},
      {"GridShelfCome", {"0", "3", "5"}},
  };
  // For a container with a "Machine" child the child's box is measured instead of its own. A box
  // without width does not count as reachable, and visibility is not looked at.
  auto reachable = [&](const char* name) {
    Node* n = at(name);
    Rect box = n->childByName("Machine") ? n->childByName("Machine")->worldBoundingBox()
                                         : n->worldBoundingBox();
    return box.size.width > 0 && kScreen.intersects(box);
  };
  for (auto& p : panels) {
    for (const char* name : p.nodes)
      EXPECT_FALSE(reachable(name)) << name << " before " << p.animation;
    bringIn(p.animation);
    for (const char* name : p.nodes)
      EXPECT_TRUE(reachable(name)) << name << " after " << p.animation;
  }
}

TEST_F(RoomCleaningTest, ToolsWaitForTheIntroAndTheDusterBlinksAtItsEnd) {
  seconds(5);
  down(centreOf("btn0"));  // still off-screen: the finger finds nothing
  up(centreOf("btn0"));
  EXPECT_EQ(level->step(), Step::Intro);
  // Together with the 5 s above this makes 11.5 s, just past the 11.2 s at which the duster
  // blinks.
  seconds(6.5f);
  EXPECT_EQ(level->step(), Step::Dusting);
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "item0Blink");
  EXPECT_EQ(observed("effect").back(), "sounds/pop_up_open.mp3");
  down(centreOf("btn0"));
  EXPECT_TRUE(at("dustingbrush")->isVisible());
  EXPECT_FALSE(at("btn0")->isVisible());
}

// A rub normally takes 1 from the opacity, but a spot found at 10 drops straight to 0. So 11 needs
// two moves: the first gives 10 and no clean effect, the second gives 0, shows the effect and
// hides the marker.
TEST_F(RoomCleaningTest, ASpotAtElevenGoesToTenThenToNothingWithItsCleanEffect) {
  afterIntro();
  WipeZone& spot = level->dustingSpots.zones[2];  // "walldust1"
  // Saves the 244 rubs that would bring the spot down from 255.
  spot.spot->setOpacity(11);
  toolOnto("btn0", centre(spot.spot));
  EXPECT_EQ(spot.spot->opacity(), 10);
  EXPECT_FALSE(spot.clean->isVisible());
  EXPECT_TRUE(spot.rubbing->isVisible());
  move(centre(spot.spot) + Vec2{3, 0});
  EXPECT_EQ(spot.spot->opacity(), 0);
  EXPECT_TRUE(spot.clean->isVisible());
  EXPECT_TRUE(spot.clean->isActive());
  EXPECT_EQ(spot.marker->opacity(), 0);
  EXPECT_EQ(spot.marker->name(), "indi3");
  move(centre(spot.spot));
  EXPECT_EQ(spot.spot->opacity(), 0);  // a clean spot stays clean
  // The third move counts too, although it passed over a spot that was already clean.
  EXPECT_EQ(level->rubCounter, 3);
}

TEST_F(RoomCleaningTest, OneMoveOverTwoSpotsRubsBothAndCountsTwice) {
  afterIntro();
  Node* a = at("floordust1");
  Node* b = at("floordust2");
  // The midpoint lies within both spots, so a single move touches them together. The counter goes
  // up once per spot rubbed, not once per move, hence 2.
  Vec2 between = (centre(a) + centre(b)) * 0.5f;
  toolOnto("btn0", between);
  EXPECT_EQ(a->opacity(), 254);
  EXPECT_EQ(b->opacity(), 254);
  EXPECT_EQ(at("walldust1")->opacity(), 255);
  EXPECT_EQ(level->rubCounter, 2);
}

TEST_F(RoomCleaningTest, EveryThirtiethRubPlaysTheSoundAndRestartsTheRubbingEffect) {
  afterIntro();
  WipeZone& spot = level->dustingSpots.zones[0];
  toolOnto("btn0", centre(spot.spot));
  // Stopped first, so that an active effect after the thirtieth rub can only mean it was started
  // again.
  spot.rubbing->stopSystem();
  // Replaces the 1 that the first move left; the next three moves then count 29, 30 and 31, on
  // both sides of the multiple of thirty.
  level->rubCounter = 28;
  move(centre(spot.spot) + Vec2{2, 0});  // 29
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 0u);
  EXPECT_FALSE(spot.rubbing->isActive());
  move(centre(spot.spot));  // 30
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 1u);
  EXPECT_TRUE(spot.rubbing->isActive());
  move(centre(spot.spot) + Vec2{2, 0});  // 31
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 1u);
}

TEST_F(RoomCleaningTest, SpotsBelowFifteenCountAsCleanAndTheSprayFollows) {
  afterIntro();
  // The limit is tested from both sides: spots at 14 already count as clean, while the one at 15
  // does not. One rub takes it to 14, which finishes the whole set, and every spot is then cleared
  // to 0.
  for (auto& s : level->dustingSpots.zones)
    s.spot->setOpacity(14);
  Node* last = level->dustingSpots.zones[4].spot;
  last->setOpacity(15);
  toolOnto("btn0", centre(last));
  EXPECT_EQ(observed("effect").back(), "sounds/pop_up_close.mp3");
  EXPECT_EQ(level->step(), Step::Dusting);  // until the spray's button blinks
  // Finishing a set of spots puts the counter back to 0 for the next tool; merely letting go of a
  // tool does not.
  EXPECT_EQ(level->rubCounter, 0);
  for (auto& s : level->dustingSpots.zones)
    EXPECT_EQ(s.spot->opacity(), 0);
  EXPECT_FALSE(level->skeleton.mainTimeline->isPlaying());
  move({320, 480});
  EXPECT_NE(centreOf("dustingbrush"), (Vec2{320, 480}));  // let go: it no longer follows
  up({320, 480});
  // Long enough for the brush to travel home and be hidden. The spray step opens later, during the
  // further second waited below, so the step is still Dusting here.
  seconds(1.1f);
  EXPECT_TRUE(near(at("dustingbrush")->position(), {63.69f, 731.45f}));
  EXPECT_FALSE(at("dustingbrush")->isVisible());
  EXPECT_EQ(effects("sounds/completion.mp3"), 1u);
  EXPECT_EQ(level->step(), Step::Dusting);
  // The brush is done: its button no longer gives it out.
  tap(centreOf("btn0"));
  EXPECT_FALSE(at("dustingbrush")->isVisible());
  seconds(1);
  EXPECT_EQ(level->step(), Step::Spraying);
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "item1Blink");
  // Spraying: the panel goes out and the mist shows over a window spot.
  WipeZone& window = level->spraySpots.zones[0];
  toolOnto("btn1", centre(window.spot));
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "GridOut");
  EXPECT_EQ(window.spot->opacity(), 254);
  EXPECT_TRUE(at({"windhowspray", "sprayParticle"})->isVisible());
}

TEST_F(RoomCleaningTest, AReleasedToolKeepsWhatWasRubbedAndTheNextDragContinues) {
  afterIntro();
  Node* spot = at("walldust2");
  toolOnto("btn0", centre(spot));
  // Nine moves after the one in toolOnto() make ten rubs: 255 - 10 = 245, and a rub counter of 10.
  for (int i = 0; i < 9; ++i)
    move(centre(spot) + Vec2{i % 2 ? 3.0f : -3.0f, 0});
  EXPECT_EQ(spot->opacity(), 245);
  up(centre(spot));
  EXPECT_EQ(observed("effect").back(), "sounds/pop_up_close.mp3");
  // Let go: another finger's move neither carries nor rubs with it.
  down({320, 480});
  move(centreOf("walldust1"));
  up(centreOf("walldust1"));
  EXPECT_EQ(at("walldust1")->opacity(), 255);
  // Putting the tool away has two stages: by 0.6 s it is hidden and its button is back and
  // blinking, and by 1.1 s it is at its resting place.
  seconds(0.6f);
  EXPECT_FALSE(at("dustingbrush")->isVisible());
  EXPECT_TRUE(at("btn0")->isVisible());
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "item0Blink");
  seconds(0.5f);
  EXPECT_TRUE(near(at("dustingbrush")->position(), {63.69f, 731.45f}));
  EXPECT_EQ(spot->opacity(), 245);
  EXPECT_EQ(level->rubCounter, 10);
  // The next drag carries on from both values: the opacity goes from 245 to 244 and the counter
  // from 10 to 11.
  toolOnto("btn0", centre(spot));
  EXPECT_EQ(spot->opacity(), 244);
  EXPECT_EQ(level->rubCounter, 11);
}

// Tapping the button again right after letting go: the tool stays in the hand and follows it.
TEST_F(RoomCleaningTest, ATakenAgainToolIsNotPutAwayByTheEarlierRelease) {
  afterIntro();
  toolOnto("btn0", centreOf("walldust1"));
  up(centreOf("walldust1"));
  // Shorter than the 0.6 s within which a released brush is hidden, so the new press comes while
  // the first release is still being carried out.
  seconds(0.2f);
  down(centreOf("btn0"));
  seconds(0.5f);  // past the moment the first release would have put the brush away
  EXPECT_TRUE(at("dustingbrush")->isVisible());
  EXPECT_FALSE(at("btn0")->isVisible());
  move(centreOf("walldust2"));
  // If the return movement from the first release were still running, this frame would pull the
  // brush away from the finger and the exact comparison would fail.
  frames(1);
  EXPECT_EQ(centreOf("dustingbrush"), centreOf("walldust2"));
  EXPECT_EQ(at("walldust2")->opacity(), 254);
}

TEST_F(RoomCleaningTest, ASecondItemOfACategoryRewritesTheSameKey) {
  bringIn("Grid2come");
  tap(centreOf("btn_1"));
  EXPECT_TRUE(level->grid.setup.grid->isVisible());
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "DownGridCome");
  seconds(0.6f);
  // Drops what was recorded so far, the reset of the keys included, so that only the writes of the
  // two taps are collected.
  seen.clear();
  tap(centre(level->grid.thumbnails[1][2]));
  seconds(0.8f);
  tap(centre(level->grid.thumbnails[1][3]));
  seconds(0.8f);
  std::vector<std::string> writes;
  for (auto& o : seen)
    if (o.kind == "setting") writes.push_back(o.name + "=" + o.detail);
  // Category 1 is stored under GirlDressUp2, one above its index, and the value is the item's
  // index. Changing one's mind overwrites the key and leaves no second entry.
  EXPECT_EQ(writes, (std::vector<std::string>{"GirlDressUp2=2", "GirlDressUp2=3"}));
  EXPECT_EQ(level->grid.setup.targets[1]->texturePath(), "roomdecoration/item1/3.png");
  EXPECT_EQ(level->grid.setup.targets[1]->contentSize(), (Size{200, 180}));  // fits the wall
  EXPECT_TRUE(level->grid.applied[1]);
  EXPECT_EQ(level->childByName("flying"), nullptr);
}

TEST_F(RoomCleaningTest, TheTickHandsOverToTheSewingCornerAndEndsDecorating) {
  bringIn("Grid2come");
  tap(centreOf("tick"));
  // The tabs are locked at once, not when the panel has left, so a tap on a tab during its way out
  // cannot open the lower grid again.
  EXPECT_FALSE(level->grid.gridTabsEnabled);
  seconds(1.5f);
  tap(centreOf("btn_0"));  // the panel is still on its way out
  EXPECT_NE(level->skeleton.mainTimeline->currentAnimation(), "DownGridCome");
  EXPECT_FALSE(level->grid.setup.grid->isVisible());
  // 5.2 s after the tick the second text has replaced the first; the machine's button blinks
  // within the 6.2 s that follow.
  seconds(3.7f);
  EXPECT_FALSE(at({"Girl", "popup", "text1"})->isVisible());
  EXPECT_TRUE(at({"Girl", "popup", "text2"})->isVisible());
  EXPECT_EQ(level->step(), Step::Intro);  // the steps before were skipped, nothing decorated
  seconds(6.2f);
  EXPECT_EQ(level->step(), Step::Machine);
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "machineBtnBlink");
  EXPECT_EQ(count("effect", "sounds/popup/1.mp3"), 1u);
}

// Starts each test at the sewing step with the machine in place and no finger down. sewingCounter
// is 0 at rest, 1 while the cloth is held and 2 once it has been held long enough.
class SewingTest : public RoomCleaningTest {
 protected:
  void SetUp() override {
    RoomCleaningTest::SetUp();
    bringIn("stichMachineCome");  // the machine stands on the table
    level->open(Step::Sewing);
    // Read after the machine has come in; taken earlier, the point would lie off-screen and the
    // presses would miss the cloth.
    cloth = centre(at({"StichingMachine", "Machine", "curtainCloth"}));
    pin = at({"StichingMachine", "Machine", "pin1"});
  }
  Vec2 cloth;
  Node* pin = nullptr;
};

TEST_F(SewingTest, LettingGoBeforeTheTimeStartsTheMachineOver) {
  down(cloth);
  EXPECT_EQ(level->sewingCounter, 1);
  EXPECT_EQ(effects("sounds/sewing.mp3"), 1u);
  EXPECT_EQ(level->machineTimeline->currentAnimation(), "machineAni");
  // The cloth has to be held for between 4.5 and 4.7 s, so this release comes too early and resets
  // the counter, the animation and the pin.
  seconds(4);
  up(cloth);
  EXPECT_EQ(level->sewingCounter, 0);
  EXPECT_EQ(level->step(), Step::Sewing);
  EXPECT_FALSE(level->machineTimeline->isPlaying());
  EXPECT_EQ(level->machineTimeline->currentFrame(), 0);
  EXPECT_EQ(pin->runningActionCount(), 0u);
  // 5 s after the first press, its timer would have run out by now; a counter still at 0 shows
  // that it was cancelled.
  seconds(1);
  EXPECT_EQ(level->sewingCounter, 0);  // the cancelled timer never ends the sewing
  // The next press starts the full time again.
  down(cloth);
  seconds(4.5f);
  EXPECT_EQ(level->sewingCounter, 1);
  seconds(0.3f);
  EXPECT_EQ(level->sewingCounter, 2);
  seconds(2);
  EXPECT_FALSE(at("Curtian")->isVisible());  // nothing happens until the finger lifts
  up(cloth);
  // The curtain appears between 0.4 and 0.6 s after the release, and the cloth under the needle
  // disappears with it.
  seconds(0.4f);
  EXPECT_FALSE(at("Curtian")->isVisible());
  seconds(0.2f);
  EXPECT_TRUE(at("Curtian")->isVisible());
  EXPECT_FALSE(at({"StichingMachine", "Machine", "curtainCloth"})->isVisible());
  // Sewn: a press where the cloth was no longer starts the machine.
  down(cloth, 1);
  EXPECT_EQ(effects("sounds/sewing.mp3"), 2u);
  up(cloth, 1);
  seconds(1.0f);
  EXPECT_TRUE(near(at("Curtian")->position(), {137.75f, 655.29f}));
  seconds(1.8f);
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "GridCurtianCome");
}

TEST_F(SewingTest, ASecondFingerWhileSewingNeitherRestartsNorShortensIt) {
  down(cloth, 0);
  seconds(2);
  down(cloth + Vec2{10, 0}, 1);
  EXPECT_EQ(effects("sounds/sewing.mp3"), 1u);
  EXPECT_EQ(level->sewingCounter, 1);
  // The release of either finger cancels the sewing, even though finger 0 is still on the cloth.
  up(cloth + Vec2{10, 0}, 1);  // lifting that finger is a release before the time
  EXPECT_EQ(level->sewingCounter, 0);
  // 5 s after the first press, longer than the holding time: finger 0 alone does not finish the
  // work once it has been cancelled.
  seconds(3);
  EXPECT_EQ(level->step(), Step::Sewing);
  EXPECT_FALSE(at("Curtian")->isVisible());
  // Held once more the full time, the timer is the one started by that press alone.
  down(cloth + Vec2{10, 0}, 1);
  seconds(2);
  // Joins 2 s into the hold. The counter reaches 2 between 4.5 and 4.7 s after finger 1's press;
  // had this press restarted the timer, it would need until at least 6.5 s.
  down(cloth, 2);
  seconds(2.5f);
  EXPECT_EQ(level->sewingCounter, 1);
  seconds(0.2f);
  EXPECT_EQ(level->sewingCounter, 2);
  EXPECT_EQ(effects("sounds/sewing.mp3"), 2u);
}

TEST_F(RoomCleaningTest, ShelfObjectsGoUpStrictlyInOrder) {
  bringIn("grid3Come");
  level->open(Step::Fabrics);
  // Opening the step directly skips the work that normally sets this, so the test sets it before
  // tapping the shelf button.
  level->shelfButtonReady = true;  // the dress fabric is done
  tap(centreOf("btn3_2"));
  EXPECT_EQ(level->step(), Step::Shelf1);
  seconds(0.6f);
  Node* first = at("0");
  Node* second = at("1");
  EXPECT_GT(first->runningActionCount(), 0u);  // the next object shakes
  // Object 1 out of turn: nothing takes it, nothing moves.
  down(centre(second));
  move(centreOf("1_0"));
  EXPECT_NE(centre(second), centreOf("1_0"));
  EXPECT_FALSE(at({"Shelf", "1"})->isVisible());
  up(centreOf("1_0"));
  // Object 0 let go short of its place: its shelf copy goes and it shakes at home again.
  down(centre(first));
  EXPECT_EQ(first->runningActionCount(), 0u);
  move({320, 400});
  EXPECT_TRUE(at({"Shelf", "0"})->isVisible());
  EXPECT_EQ(centre(first), (Vec2{320, 400}));
  up({320, 400});
  EXPECT_FALSE(at({"Shelf", "0"})->isVisible());
  seconds(0.6f);
  EXPECT_GT(first->runningActionCount(), 0u);
  // The shake is vertical: y may be up to 8 away from its resting value, with a little room for
  // rounding, while x stays exact.
  EXPECT_LE(std::abs(first->position().y - 56.46f), 8.01f);
  EXPECT_FLOAT_EQ(first->position().x, 126.12f);
  // Placed, then object 1 reacts.
  down(centre(first));
  // Reaching the place is enough: the object is set down and the next step opens during the move,
  // before the finger lifts.
  move(centreOf("0_0"));
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(level->step(), Step::Shelf2);
  EXPECT_EQ(effects("sounds/item-dragged.mp3"), 1u);
  up(centreOf("0_0"));
  seconds(0.6f);
  EXPECT_TRUE(at("part18")->isVisible());
  down(centre(second));
  EXPECT_EQ(observed("effect").back(), "sounds/selection.mp3");
  EXPECT_EQ(level->skeleton.hintTimeline->currentAnimation(), "indi7");
}

TEST_F(RoomCleaningTest, MeasuringEndsTheLevelAndReplayStartsItAfresh) {
  bringIn("grid3Come");
  level->open(Step::Measuring);
  level->popupTimeline->play("girlCome1", false);
  // A first try let go short of the client: the button works again.
  down(centreOf("btn3_3"));
  move({320, 600});
  up({320, 600});
  EXPECT_EQ(level->step(), Step::Measuring);
  seconds(0.6f);
  EXPECT_TRUE(at("btn3_3")->isVisible());
  EXPECT_FALSE(at("measure")->isVisible());
  down(centreOf("btn3_3"));
  // As with the shelf, the move onto the target completes the measuring, and the tape on the
  // client replaces the one in the hand.
  move(centreOf("rect"));
  EXPECT_FALSE(at("measure")->isVisible());
  EXPECT_TRUE(at({"Girl", "girl", "BodyBone", "measurebone", "measure1"})->isVisible());
  up(centreOf("rect"));
  // Brackets the end of the level, which comes between 3.9 and 4.1 s after the release, and shows
  // that its sound plays once.
  seconds(3.9f);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 0u);
  seconds(0.2f);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 1u);
  LevelUp* popup = nullptr;
  // The popup is added as a child of the level, so it is looked up by type.
  for (auto& child : level->children())
    if (auto* p = dynamic_cast<LevelUp*>(child.get())) popup = p;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->levelNumber, 1);
  // Under the popup the tape measure does not start over.
  down(centreOf("btn3_3"));
  EXPECT_FALSE(at("measure")->isVisible());
  EXPECT_TRUE(at("btn3_3")->isVisible());
  up(centreOf("btn3_3"));
  seconds(1.7f);
  tap(centre(popup->replayButton));
  seconds(0.6f);
  Scene* running = Director::instance().runningScene();
  ASSERT_EQ(running->screenName(), "GamePlaySceneRoomCleaning");
  // From here on the checks must go through this pointer, because replay builds a new level with
  // its own counters, spots and step. The dress-up keys are back at "0" as well, as on a first
  // start.
  auto* again = static_cast<GamePlaySceneRoomCleaning*>(running->children()[0].get());
  ASSERT_NE(again, level);
  EXPECT_EQ(again->step(), Step::Intro);
  EXPECT_EQ(again->rubCounter, 0);
  EXPECT_EQ(again->sewingCounter, 0);
  EXPECT_EQ(again->skeleton.find({"floordust1"})->opacity(), 255);
  for (const char* key : keys::GirlDressUp)
    EXPECT_EQ(Settings::instance().describe(key), "0") << key;
}

}  // namespace
