/*
 * Plays the measurement level with simulated touches, from the tape, the scissors, the chalk and
 * the cutting to the dress, its styling and the necklace. The fixture can start a fresh level in
 * the middle of a test, and playTo() carries it to a wanted step by doing one action and then
 * running frames until the step or its round changes. Nodes are looked up by their path in the
 * content, so a renamed node fails at the lookup. The tests cover the content the steps rely on,
 * tools let go too early, the timing of a measurement and how the styling choices reach the
 * client.
 */
#include <gtest/gtest.h>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/levels/GamePlaySceneMeasurment.h"
#include "level_fixture.h"

using namespace engine;

namespace {

using Step = GamePlaySceneMeasurment::Step;

// The level can be replaced during a test, so nodes are looked up by path when needed and not kept
// in the fixture.
class MeasurementTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // The first level starts here, after the base class has set the content and the renderer.
    // Tests that go through several cases call start() again for each one.
    start();
  }
  // A fresh level, entered and past its fade-free start.
  void start() {
    // Drops the previous level before the next is built. Nodes found before this call belong to
    // the old level and must be looked up again.
    Director::instance().reset();
    auto scene = GamePlaySceneMeasurment::createScene();
    ASSERT_TRUE(scene);
    // Must be set again on each start, as the old pointer leads into the scene that was just
    // dropped.
    level = static_cast<GamePlaySceneMeasurment*>(scene->children()[0].get());
    run(scene);
  }
  Node* find(std::initializer_list<const char*> path) const {
    Node* n = level->skeleton.find(path);
    // A failed lookup reports the first name of the path, not the one that was missing, and null
    // is still returned.
    EXPECT_NE(n, nullptr) << *path.begin();
    return n;
  }
  // The client's parts hang at the end of one chain of bones, so a change to that chain in the
  // content is followed up here alone.
  Node* clientPart(const char* name) const {
    return find({"girl2", "mainBone", "upperMostBone", "upperBone", name});
  }
  // Finger down on `from`, a few moves to `to`, and up (or cancelled).
  void drag(Vec2 from, Vec2 to, bool cancelled = false) {
    // The moves go in sixths of the way, one per frame, and the sixth lands exactly on `to`. A
    // tool may therefore drop before the finger is lifted.
    down(from);
    for (int i = 1; i <= 6; ++i)
      move(from + (to - from) * (i / 6.0f));
    cancelled ? cancel(to) : up(to);
  }
  Vec2 dropArea() const { return centre(find({"rect1"})); }
  // Far enough from "rect1" that a tool let go here goes home.
  Vec2 awayFromTheClient() const { return {260, 880}; }
  // The styling panel in place, as the dress's drop brings it.
  void openStyling() { playTo(Step::Styling); }
  // Plays on as a child would, each step done the first way that works, until `target` opens:
  // each step's action, then frames until the next step (or round) opens.
  void playTo(Step target) {
    // At most 20 actions, so a step that doesn't open ends in the failed check below and not in an
    // endless loop. Nothing is done if the target is already open.
    for (int guard = 0; guard < 20 && level->step() != target; ++guard) {
      Step at = level->step();
      // Measurement stays the same step from one measuring point to the next, so a change of round
      // also has to end the wait.
      int round = level->round();
      act(at);
      // Gives up after 600 frames, which is 20 s, long enough for the intro to pass.
      for (int f = 0; f < 20 * 30 && level->step() == at && level->round() == round; ++f)
        frames(1);
    }
    ASSERT_EQ(level->step(), target);
  }
  void act(Step at) {
    switch (at) {
      case Step::Measurement:
        drag(centre(find({"b0"})), dropArea());
        // The hand points at the spot about half a second after the drop, and an earlier tap is
        // ignored.
        seconds(0.6f);
        // The temporary string lives until the end of this statement, so c_str() stays valid
        // during the lookup.
        tap(centre(find({("measureW" + std::to_string(level->round())).c_str()})));
        break;
      case Step::Scissors:
        drag(centre(find({"b1"})), dropArea());
        break;
      case Step::Chalk:
        tap(centre(find({"dressDesign", "chalk"})));
        break;
      case Step::Cut:
        tap(centre(find({"dressDesign", "scissor"})));
        break;
      case Step::Dress:
        drag(centre(find({"b2"})), dropArea());
        break;
      case Step::Styling:
        // Ticks with nothing chosen, so a level played past the styling has no styling choice
        // stored.
        tap(centre(find({"dressStyling", "tick"})));
        break;
      // The intro lands here: nothing is touched and playTo() just lets the time pass. The
      // necklace has no action either, so playTo() can't go beyond it.
      default:
        break;
    }
  }
  // Tests the box against the 640 x 960 design area. A partial overlap is enough, and the visible
  // flag plays no part.
  static bool onScreen(const Node* n) {
    return n->worldBoundingBox().intersects({{0, 0}, {640, 960}});
  }

  GamePlaySceneMeasurment* level = nullptr;
};

TEST_F(MeasurementTest, EveryNodeAndAnimationTheStepsUseIsThere) {
  for (auto path :
       std::vector<std::vector<const char*>>{{"curtain1"},
                                             {"curtain2"},
                                             {"girl1"},
                                             {"girl2", "mainBone", "lowerBone", "lowerDress"},
                                             {"dressStyling", "tick"},
                                             {"dressStyling", "grid", "up"},
                                             {"dressStyling", "grid", "down"},
                                             {"dressStyling", "dress", "deco"},
                                             {"grid1"},
                                             {"tick"},
                                             {"dressDesign", "chalk"},
                                             {"dressDesign", "scissor"},
                                             {"indication"},
                                             {"b0"},
                                             {"b1"},
                                             {"b2"},
                                             {"b3"},
                                             {"buttonGrid"},
                                             {"measureW"},
                                             {"measureW1"},
                                             {"measureW5"},
                                             {"scissorW"},
                                             {"dressW"},
                                             {"rect1"},
                                             {"handP1"},
                                             {"handP5"},
                                             {"handP6"}}) {
    // Walks down by hand because find() takes an initializer list and these paths are vectors.
    // Once a name is missing, n stays null for the rest of the path.
    Node* n = level->skeleton.main;
    for (const char* name : path)
      n = n ? n->childByName(name) : nullptr;
    EXPECT_NE(n, nullptr) << path.back();
  }
  for (const char* part :
       {"necklace", "deco", "sticker", "upper", "upperDress", "newDress", "newDress1"})
    EXPECT_NE(clientPart(part), nullptr) << part;

  struct Animations {
    Timeline* timeline;
    std::vector<std::string> names;
  };
  std::vector<std::string> steps = {
      "girlsCome",        "popup1Come",       "popup1Back",      "popup2Come",
      "popup2Back",       "girlsBack",        "btn0Ani",         "btn1Ani",
      "btn2Ani",          "btn3Ani",          "dressDesignCome", "dressDesignBack",
      "dressStylingCome", "dressStylingBack", "necklaceCome",    "necklaceBack"};
  std::vector<std::string> design = {"chalkCome", "chalkBlink", "chalkW", "scissorCome"};
  std::vector<std::string> hints;
  // Each of the five measurements has a step animation and one for the pointing hand.
  for (int k = 1; k <= 5; ++k) {
    steps.push_back("measure" + std::to_string(k));
    hints.push_back("handAni" + std::to_string(k));
  }
  // The scissors have four pairs of blink and cut animations, numbered from 1.
  for (int k = 1; k <= 4; ++k) {
    design.push_back("scissorBlink" + std::to_string(k));
    design.push_back("scissorW" + std::to_string(k));
  }
  // Names are compared letter by letter, so "Breating" and "Breathing" are two different
  // animations and both must exist.
  for (auto& [timeline, names] : std::vector<Animations>{
           {level->stepTimeline, steps},
           {level->dressDesignTimeline, design},
           {level->indicationTimeline, hints},
           {level->girl1Timeline,
            {"Breating", "Breathing", "speaking", "ani1", "ani2", "breahing_Bridal_Spa"}},
           {level->girl2Timeline, {"breathing", "reaction"}},
           {level->curtain1Timeline, {"ani1"}},
           {level->curtain2Timeline, {"ani1"}}}) {
    // The timeline is used right below, so a missing one has to stop the test here.
    ASSERT_NE(timeline, nullptr);
    for (auto& name : names)
      EXPECT_TRUE(timeline->hasAnimation(name)) << name;
  }
}

TEST_F(MeasurementTest, CreationResetsTheStylingKeysAndBuildsBothLists) {
  for (const char* key : {keys::deco, keys::sticker, keys::upper, keys::dress})
    EXPECT_EQ(Settings::instance().describe(key), "0") << key;
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "3");
  EXPECT_EQ(level->skeleton.home->position(), (Vec2{604.83f, 901.05f}));
  EXPECT_EQ(level->skeleton.capture->position(), (Vec2{604.83f, 780.58f}));
  ASSERT_EQ(level->grid.thumbnails.size(), 5u);
  for (int c = 0; c < 5; ++c) {
    ASSERT_EQ(level->grid.thumbnails[c].size(), 12u);
    // Category 4 is the necklaces. They have a list node of their own but belong to the same grid,
    // and so share its page.
    Node* list = c == 4 ? level->grid1 : level->grid.setup.grid;
    for (Sprite* thumb : level->grid.thumbnails[c])
      EXPECT_EQ(thumb->parent(), list) << "category " << c;
    EXPECT_NE(level->grid.setup.targets[c], nullptr) << "category " << c;
  }
  Sprite* necklace = level->grid.thumbnails[4][7];
  EXPECT_EQ(necklace->texturePath(), "measurment/item4/small/7.png");
  // This grid shows three items to a page: 7 / 3 gives page 2 and 7 % 3 gives slot 1.
  EXPECT_EQ(necklace->position(), (Vec2{64.67f, 283.59f}));  // page 2, slot 1
  // The dress goes on the figure in the styling panel, the necklace straight on the client.
  EXPECT_EQ(level->grid.setup.targets[3], find({"dressStyling", "dress"}));
  EXPECT_EQ(level->grid.setup.targets[4], clientPart("necklace"));
  EXPECT_NE(level->skeleton.particles.get("2nd/explosion_New.plist"), nullptr);
  EXPECT_EQ(level->curtain1Timeline->currentAnimation(), "ani1");
  EXPECT_EQ(level->girl1Timeline->currentAnimation(), "Breating");
  EXPECT_EQ(level->girl2Timeline->currentAnimation(), "breathing");
}

// What the steps expect of the content: panels out of reach until their animations, the tape
// laid on the client at each measurement's frame, the necklace's tick brought by its animation.
TEST_F(MeasurementTest, TheContentShowsWhatEachStepExpects) {
  for (const char* name : {"dressStyling", "grid1", "dressDesign", "popup1", "popup2"})
    EXPECT_FALSE(onScreen(find({name}))) << name;
  Node* client = find({"girl2"});
  seconds(1.6f);  // the client has walked in
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    // Frames 360, 450, 540, 630 and 720: the measurements lie 90 frames apart, and 360 is where
    // the first drop pauses.
    level->stepTimeline->gotoFrameAndPause(360 + 90 * (k - 1));
    Node* tape = find({("tape" + std::to_string(k)).c_str()});
    EXPECT_TRUE(tape->isVisible());
    EXPECT_TRUE(tape->worldBoundingBox().intersects(client->worldBoundingBox()));
    EXPECT_TRUE(find({("measureW" + std::to_string(k)).c_str()})->isVisible());
  }
  // Played straight on the timeline, without the step's own code, so the checks below see what the
  // content alone does.
  level->stepTimeline->play("dressDesignCome", false);
  seconds(1);
  EXPECT_TRUE(onScreen(level->dressDesign));
  // The panel comes without its tools. Chalk and scissors have their own entrances on the panel's
  // timeline.
  EXPECT_FALSE(onScreen(find({"dressDesign", "chalk"})));
  EXPECT_FALSE(onScreen(find({"dressDesign", "scissor"})));
  level->stepTimeline->play("necklaceCome", false);
  // Checked before the next frame runs: the tick is still hidden as the list starts to come in.
  EXPECT_FALSE(find({"tick"})->isVisible());
  seconds(1);
  EXPECT_TRUE(find({"tick"})->isVisible());
  EXPECT_TRUE(onScreen(level->grid1));
}

// Each tool, let go anywhere short of "rect1" (or with the touch cancelled), goes home in 0.5 s,
// its button comes back and the same step can be tried again.
TEST_F(MeasurementTest, AToolLetGoShortOfTheClientGoesHomeAndCanBeRetried) {
  // One row per tool that is dragged to the client. The scissors' row covers the cancelled touch,
  // the other two a lifted finger.
  struct Case {
    Step step;
    const char* button;
    const char* tool;
    Vec2 home;
    const char* hint;
    bool cancelled;
    const char* dropAnimation;  // what the drop plays (the tape's pauses on her instead)
  };
  for (const Case& c : std::vector<Case>{
           {Step::Measurement, "b0", "measureW", {66.55f, 775.02f}, "handP1", false, nullptr},
           {Step::Scissors, "b1", "scissorW", {71.88f, 554.26f}, "handP6", true, "dressDesignCome"},
           {Step::Dress, "b2", "dressW", {83.8f, 451.21f}, "handP6", false, "dressStylingCome"}}) {
    SCOPED_TRACE(c.tool);
    // The fresh level makes the rows independent, and the nodes below are looked up only after it.
    start();
    playTo(c.step);
    Node* button = find({c.button});
    Node* tool = find({c.tool});
    Node* hint = find({c.hint});
    down(centre(button));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(button->isVisible());
    for (int i = 1; i <= 4; ++i)
      move(centre(button) + (awayFromTheClient() - centre(button)) * (i / 4.0f));
    // Clears the sound of the pick-up, so the list after the release must hold the closing sound
    // and nothing else.
    seen.clear();
    c.cancelled ? cancel(awayFromTheClient()) : up(awayFromTheClient());
    EXPECT_EQ(observed("effect"), std::vector<std::string>{"sounds/pop_up_close.mp3"});
    EXPECT_FALSE(hint->isVisible());
    // On its way home the button is hidden and hands nothing out.
    seconds(0.2f);
    EXPECT_NE(tool->position(), c.home);
    tap(centre(button));
    // Together with the 0.2 s and the two frames of the tap this makes 0.67 s, past the 0.5 s of
    // the way home.
    seconds(0.4f);
    EXPECT_NEAR(tool->position().x, c.home.x, 0.01f);
    EXPECT_NEAR(tool->position().y, c.home.y, 0.01f);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(level->step(), c.step);  // the step waits for another try
    EXPECT_EQ(level->round(), 1);
    // The second try starts from the same button and this time reaches the client, which shows
    // that the failed one left nothing behind.
    drag(centre(button), dropArea());
    if (c.dropAnimation) {
      EXPECT_EQ(level->stepTimeline->currentAnimation(), c.dropAnimation);
    } else {
      // The tape has no entrance animation to look for. Its drop stops the timeline at the first
      // measurement's frame.
      EXPECT_EQ(level->stepTimeline->currentFrame(), 360);
    }
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(hint->isVisible());
  }
}

TEST_F(MeasurementTest, AMeasuringPointReactsOnlyOnceTheHandPointsAtIt) {
  seconds(15);  // the intro hands out the first tape
  ASSERT_EQ(level->step(), Step::Measurement);
  ASSERT_EQ(level->round(), 1);
  down(centre(find({"b0"})));
  // No lift is needed: entering the area uses up the tape, as the next check shows before the
  // finger goes up.
  move(dropArea());  // the drop
  ASSERT_FALSE(find({"measureW"})->isVisible());
  up(dropArea());
  EXPECT_FALSE(level->stepTimeline->isPlaying());
  EXPECT_EQ(level->stepTimeline->currentFrame(), 360);
  // Kept for both taps below. The timeline is paused, so the point doesn't move in between.
  Vec2 point = centre(find({"measureW1"}));
  seconds(0.3f);
  tap(point);  // 0.37 s after the drop
  EXPECT_EQ(count("effect", "sounds/tape.mp3"), 0u);
  EXPECT_NE(level->indicationTimeline->currentAnimation(), "handAni1");
  // Brings the time since the drop to about 0.6 s, by which the hand must be pointing.
  seconds(0.2f);
  EXPECT_EQ(level->indicationTimeline->currentAnimation(), "handAni1");
  tap(centre(find({"measureW2"})));  // the next point waits its turn
  EXPECT_EQ(count("effect", "sounds/tape.mp3"), 0u);
  tap(point);
  EXPECT_EQ(count("effect", "sounds/tape.mp3"), 1u);
  EXPECT_FALSE(level->indicationTimeline->isPlaying());
  EXPECT_FALSE(find({"indication", "hand"})->isVisible());
  // While she is measured the tape button hands out nothing; the next measurement opens 2.5 s on.
  size_t picks = count("effect", "sounds/item-Pick.mp3");
  tap(centre(find({"b0"})));
  EXPECT_EQ(count("effect", "sounds/item-Pick.mp3"), picks);
  // With the tap's two frames this is about 2.37 s, just short of the 2.5 s. The next wait takes
  // it to 2.57 s.
  seconds(2.3f);
  EXPECT_EQ(level->round(), 1);
  seconds(0.2f);
  EXPECT_EQ(level->step(), Step::Measurement);
  EXPECT_EQ(level->round(), 2);
  EXPECT_TRUE(find({"b0"})->isVisible());
  EXPECT_EQ(count("effect", "expression/amazing.mp3"), 1u);
}

// A stored 0 is no choice: the client keeps her part (or her plain new dress).
TEST_F(MeasurementTest, TheTransferPutsOnlyRealChoicesOnTheClient) {
  struct Case {
    int deco, sticker, upper, dress;
  };
  // The three rows try each key both with and without a choice. Item 11 is the last of the twelve
  // and has two digits in its file name.
  for (const Case& c : std::vector<Case>{{0, 0, 0, 0}, {3, 0, 11, 0}, {0, 7, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.deco << c.sticker << c.upper << c.dress);
    // Creating the level sets the styling keys to 0, so the choices must be written after this
    // call.
    start();
    clientPart("newDress")->setVisible(true);  // the cloth has been cut
    auto& settings = Settings::instance();
    settings.setInt(keys::deco, c.deco);
    settings.setInt(keys::sticker, c.sticker);
    settings.setInt(keys::upper, c.upper);
    settings.setInt(keys::dress, c.dress);
    // Called directly, so the test needs neither the styling panel nor the steps before it.
    level->transferStyling();
    int values[] = {c.deco, c.sticker, c.upper};
    const char* parts[] = {"deco", "sticker", "upper"};
    for (int i = 0; i < 3; ++i) {
      auto* part = static_cast<Sprite*>(clientPart(parts[i]));
      EXPECT_EQ(part->isVisible(), values[i] > 0) << parts[i];
      if (values[i] > 0) {
        EXPECT_EQ(part->texturePath(),
                  "measurment/item" + std::to_string(i) + "/" + std::to_string(values[i]) + ".png");
      }
    }
    // One of the two dresses is on show: the styled one replaces the plain one, as with dress 5,
    // which hides "newDress" and shows item3/5.png.
    auto* styled = static_cast<Sprite*>(clientPart("newDress1"));
    EXPECT_EQ(styled->isVisible(), c.dress > 0);
    EXPECT_EQ(clientPart("newDress")->isVisible(), c.dress == 0);
    if (c.dress > 0) {
      EXPECT_EQ(styled->texturePath(), "measurment/item3/" + std::to_string(c.dress) + ".png");
    }
  }
}

// Goes from the styling tick to the closing popup without a choice and checks that the client gets
// no part she didn't choose.
TEST_F(MeasurementTest, BothTicksWorkWithNothingChosen) {
  clientPart("newDress")->setVisible(true);
  openStyling();
  seen.clear();
  tap(centre(find({"dressStyling", "tick"})));
  // These are the tick's two sounds, in order. What was heard on the way here has been cleared.
  EXPECT_EQ(observed("effect"),
            (std::vector<std::string>{"sounds/item-Pick.mp3", "sounds/completion.mp3"}));
  EXPECT_FALSE(find({"dressStyling", "tick"})->isVisible());
  seconds(0.7f);
  EXPECT_EQ(level->step(), Step::Necklace);
  EXPECT_TRUE(find({"b2"})->isVisible());
  EXPECT_TRUE(clientPart("newDress")->isVisible());
  for (const char* part : {"newDress1", "deco", "sticker", "upper"})
    EXPECT_FALSE(clientPart(part)->isVisible()) << part;
  tap(centre(find({"b3"})));
  EXPECT_EQ(count("played", "necklaceCome"), 1u);
  // The button switches the shared grid to the necklaces without a tab being tapped.
  EXPECT_EQ(level->grid.currentCategory, 4);
  // The tick comes in with the list's animation, so an earlier tap would find it hidden.
  seconds(1);
  // This "tick" hangs directly under the main node and is not the one inside "dressStyling".
  tap(centre(find({"tick"})));
  EXPECT_FALSE(find({"tick"})->isVisible());
  seconds(1.4f);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 0u);
  // The popup's sound falls between the two waits, about 1.5 s after the tick.
  seconds(0.2f);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 1u);
  Node* popup = nullptr;
  for (auto& child : level->children())
    if (className(typeid(*child)) == "LevelUp") popup = child.get();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->localZOrder(), 20);
  EXPECT_FALSE(clientPart("necklace")->isVisible());
}

// The necklace list pages with the styling list's page; a necklace is put on without any
// setting written and without a reaction.
TEST_F(MeasurementTest, TheNecklaceListSharesThePageAndWritesNoSetting) {
  openStyling();
  tap(centre(find({"dressStyling", "btn1"})));
  // Twelve items at three to a page make pages 0 to 3, so down from page 0 wraps to 3.
  tap(centre(find({"dressStyling", "grid", "down"})));  // page 3
  tap(centre(find({"dressStyling", "tick"})));
  seconds(0.7f);
  tap(centre(find({"b3"})));
  seconds(1);
  auto& necklaces = level->grid.thumbnails[4];
  // Item 9 is the first on page 3, since 3 * 3 = 9. The necklaces open on the page the styling was
  // left on.
  EXPECT_TRUE(necklaces[9]->isVisible());
  EXPECT_FALSE(necklaces[0]->isVisible());
  // The necklace list has its own arrows, but they turn the same currentPage.
  tap(centre(level->necklaceUp));  // wraps to page 0
  EXPECT_TRUE(necklaces[0]->isVisible());
  EXPECT_EQ(level->grid.currentPage, 0);
  seen.clear();
  // Item 2 sits in the last slot of page 0, so it can be tapped after the wrap.
  tap(centre(necklaces[2]));
  seconds(0.8f);
  auto* necklace = static_cast<Sprite*>(clientPart("necklace"));
  EXPECT_TRUE(necklace->isVisible());
  EXPECT_EQ(necklace->texturePath(), "measurment/item4/2.png");
  // Both lists have been empty since the clear just before the pick, so a single write or
  // animation caused by the necklace would fail here.
  EXPECT_EQ(observed("setting"), std::vector<std::string>{});
  EXPECT_EQ(observed("played"), std::vector<std::string>{});
}

}  // namespace
