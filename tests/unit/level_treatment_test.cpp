/*
 * Drives a running GamePlaySceneTreatment with simulated touches and checks the result through its
 * nodes, timelines and counters and a log of observed events such as sounds and started
 * animations. The fixture builds the scene and lets the intro pass. playTo() then works through
 * the steps by repeating act() and waiting for the level to move on, so a test can begin at the
 * step it cares about. What a test expects after that depends on simulated time, so the waits
 * between touches are part of the checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneTreatment.h"
#include "level_fixture.h"

using namespace engine;

namespace {

float distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

using Step = GamePlaySceneTreatment::Step;

// Tests start with the intro over and the thermometer step open. The level is reached as the first
// child of the scene that createScene() returns, so that child must stay a GamePlaySceneTreatment
// for the unchecked cast to hold.
class TreatmentTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    auto scene = GamePlaySceneTreatment::createScene();
    ASSERT_TRUE(scene);
    level = static_cast<GamePlaySceneTreatment*>(scene->children()[0].get());
    run(scene);
    seconds(9.5f);  // the intro arms "btn0" 9 s after entry
  }
  Node* node(std::initializer_list<const char*> path) { return level->skeleton.find(path); }
  Node* face(const char* name) { return node({"girl", "BodyBone", "FaceBone", name}); }
  Node* vegetable(const char* name) { return node({"soupMaking", name}); }
  // The towel step reached and the towel in the hand, over "rect".
  void holdTowelOverRect() {
    playTo(Step::Towel);
    down(centre(node({"btn4"})));
  }
  // `n` strokes of the towel over "rect", alternating a few points either side of its centre.
  void rub(int n) {
    // The centre is read once per call and the first stroke goes to +4. A call after an odd number
    // of strokes therefore begins where the last one ended, and the expected counts include that
    // move as a stroke too.
    Vec2 c = centre(node({"rect"}));
    for (int i = 0; i < n; ++i)
      move(c + Vec2{i % 2 ? -4.0f : 4.0f, 0});
  }
  // Plays on as a child would, each step done the first way that works, until `target` opens:
  // each step's action, then frames until the next step opens.
  void playTo(Step target) {
    // The guard ends the loop after 20 actions, so a level that stops advancing fails the
    // assertion below instead of hanging the test.
    for (int guard = 0; guard < 20 && level->step() != target; ++guard) {
      Step at = level->step();
      // Adding a vegetable can leave the step as it is and advance just the round, so a change in
      // either one ends the wait. The wait is at most 300 frames, 10 s at 30 frames a second.
      int round = level->round();
      act(at);
      for (int f = 0; f < 10 * 30 && level->step() == at && level->round() == round; ++f)
        frames(1);
    }
    ASSERT_EQ(level->step(), target);
  }
  void act(Step at) {
    switch (at) {
      case Step::Thermometer:
        tap(centre(node({"btn0"})));
        // Gives the grid time to slide in, since "tick" has to be in place before it is tapped. No
        // thermometer is picked, because the tick alone is enough to end the step.
        seconds(0.6f);
        tap(centre(node({"tick"})));
        break;
      case Step::Heart:
        dropOnRect("btn1");
        break;
      case Step::Syrup:
        dropOnRect("btn2");
        break;
      case Step::Spoon:
        tap(centre(node({"spoon"})));
        break;
      case Step::Soup:
        dropOnRect("btn3");
        break;
      // Adds one vegetable per call: the round picks the entry of the chain, and playTo() calls
      // again for the next round. The braces are needed because `v` is initialised here and the
      // later case labels may not jump past that.
      case Step::Vegetable: {
        auto v = GamePlaySceneTreatment::kVegetableChain[level->round()];
        down(centre(vegetable(GamePlaySceneTreatment::vegetableName(v))));
        move(centre(vegetable("cookerFront")));
        up(centre(vegetable("cookerFront")));
        break;
      }
      case Step::Mixing:
        // A different node from the one in Step::Spoon: this spoon lies under "soupMaking", the
        // other directly under the main node.
        tap(centre(vegetable("spoon")));
        break;
      case Step::Bowl:
        tap(centre(node({"bowl"})));
        break;
      // A step without a case, the towel among them, gets no touch; playTo() just lets its frames
      // run.
      default:
        break;
    }
  }
  // Presses a tool's button, carries the tool to "rect" and lets go there. The move between press
  // and release matters: the heart tool, for one, starts its animation on reaching "rect", before
  // the finger is lifted.
  void dropOnRect(const char* button) {
    down(centre(node({button})));
    move(centre(node({"rect"})));
    up(centre(node({"rect"})));
  }
  GamePlaySceneTreatment* level = nullptr;
};

TEST_F(TreatmentTest, EveryNodeTheStepsUseIsInTheContent) {
  for (auto path :
       std::vector<std::vector<const char*>>{{"girl", "BodyBone", "FaceBone", "thermameter"},
                                             {"girl", "BodyBone", "FaceBone", "rashes"},
                                             {"girl", "BodyBone", "FaceBone", "drop4"},
                                             {"girl", "BodyBone", "FaceBone", "happyLip"},
                                             {"girl", "BodyBone", "FaceBone", "Lips"},
                                             {"soupMaking", "cookerFront"},
                                             {"soupMaking", "handP"},
                                             {"soupMaking", "spoon"},
                                             {"soupMaking", "corn"},
                                             {"popupBack", "text1"},
                                             {"popupBack", "text2"},
                                             {"grid", "up"},
                                             {"grid", "down"},
                                             {"handP"},
                                             {"tick"},
                                             {"rect"},
                                             {"spoon"},
                                             {"bowl"},
                                             {"btn4"},
                                             {"heartBeatW"},
                                             {"syrupW"},
                                             {"soupW"},
                                             {"towelW"}}) {
    Node* n = level->skeleton.main;
    // Walks down one child at a time and stays null once a name is missing. The message names the
    // last entry of the path, so a missing "FaceBone" is reported as "thermameter", "rashes" and
    // the other parts below it.
    for (const char* name : path)
      n = n ? n->childByName(name) : nullptr;
    EXPECT_NE(n, nullptr) << path.back();
  }
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "3");
  EXPECT_EQ(level->grid.thumbnails.size(), 1u);
  ASSERT_EQ(level->grid.thumbnails[0].size(), 12u);
  EXPECT_EQ(level->grid.thumbnails[0][5]->texturePath(), "treatment/item0/small/5.png");
  // Index 5 is 1 * 4 + 1 with four thumbnails to a page, pages and slots both counted from 0.
  EXPECT_EQ(level->grid.thumbnails[0][5]->position(), (Vec2{180.48f, 74.36f}));  // page 1, slot 1
  EXPECT_EQ(level->grid.setup.targets[0], face("thermameter"));
  struct {
    Timeline* timeline;
    std::vector<std::string> animations;
  } played[] = {
      {level->skeleton.mainTimeline,
       {"popupCome", "popupBack", "btn0Ani", "gridCome", "gridOut", "btn1Ani", "heartBeatW",
        "btn2Ani", "syrupW", "spoonAni", "spoonW", "btn3Ani", "soupMakingCome", "soupMakingBack",
        "soupDrinkingCome", "soupDrinkingAni", "soupDrinkingW", "btn4Ani"}},
      {level->girlTimeline, {"breathing", "Breathing", "speaking", "faceMovement"}},
      {level->soupTimeline, {"spoonCome", "spoonAni", "spoonW"}},
  };
  // Adds two names per vegetable, such as "califlowerAni" and "califlowerW". They go to played[2],
  // so the soup timeline must stay the third row of the table.
  for (int v = 0; v < GamePlaySceneTreatment::vegetableCount; ++v) {
    played[2].animations.push_back(std::string(GamePlaySceneTreatment::vegetableName(v)) + "Ani");
    played[2].animations.push_back(std::string(GamePlaySceneTreatment::vegetableName(v)) + "W");
  }
  for (auto& t : played) {
    ASSERT_NE(t.timeline, nullptr);
    for (auto& name : t.animations)
      EXPECT_TRUE(t.timeline->hasAnimation(name)) << name;
  }
  EXPECT_EQ(level->step(), Step::Thermometer);
  EXPECT_EQ(count("played", "breathing"), 1u);
}

TEST_F(TreatmentTest, TheTowelSoundsOnEveryThirtiethStrokeOnly) {
  holdTowelOverRect();
  struct {
    int strokes;  // in all so far
    size_t sounds;
  } steps[] = {{1, 0}, {29, 0}, {30, 1}, {31, 1}, {59, 1}, {60, 2}, {89, 2}, {90, 3}};
  int done = 0;
  for (auto& s : steps) {
    // The table holds running totals, so just the difference is rubbed: going from 1 to 29 takes
    // 28 strokes. The towel stays in the hand throughout.
    rub(s.strokes - done);
    done = s.strokes;
    EXPECT_EQ(level->rubCount, s.strokes);
    EXPECT_EQ(count("effect", "sounds/spa/towel.mp3"), s.sounds) << "after " << s.strokes;
  }
  // Moves away from "rect" are no strokes.
  move({320, 60});
  move({330, 60});
  EXPECT_EQ(level->rubCount, 90);
  // "rect" starts at opacity 130 and the rash at 255, and both lose one per stroke: 40 and 165 are
  // left after 90. The two moves away from "rect" must not lower them.
  EXPECT_EQ(node({"rect"})->opacity(), 130 - 90);
  EXPECT_EQ(face("rashes")->opacity(), 255 - 90);
}

TEST_F(TreatmentTest, AReleasedTowelKeepsItsProgressAndItsStrokeCount) {
  holdTowelOverRect();
  rub(20);
  up(centre(node({"rect"})));
  EXPECT_EQ(level->step(), Step::Towel);
  // Long enough for the towel to glide home, after which it is hidden and its button is back.
  seconds(0.6f);
  Node* towel = node({"towelW"});
  EXPECT_LT(distance(towel->position(), {80.8f, 210.14f}), 0.01f);
  EXPECT_FALSE(towel->isVisible());
  EXPECT_TRUE(node({"btn4"})->isVisible());
  EXPECT_EQ(level->rubCount, 20);
  EXPECT_EQ(node({"rect"})->opacity(), 110);

  down(centre(node({"btn4"})));
  rub(10);  // the 30th stroke in all
  EXPECT_EQ(level->rubCount, 30);
  // The 20 strokes before the release and the 10 after it make 30, hence one sound. A count that
  // began again with the second grab would stand at 10 and give none.
  EXPECT_EQ(count("effect", "sounds/spa/towel.mp3"), 1u);
  EXPECT_EQ(node({"rect"})->opacity(), 100);
  EXPECT_EQ(face("rashes")->opacity(), 225);
}

TEST_F(TreatmentTest, TheRashIsGoneOnTheStrokeAfterRectReachesTenAndTheLevelEnds) {
  holdTowelOverRect();
  rub(120);
  // 130 - 120 = 10, yet the step is still open: the finishing sound has to wait for one more
  // stroke.
  EXPECT_EQ(node({"rect"})->opacity(), 10);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 0u);
  seen.clear();
  rub(1);
  EXPECT_EQ(level->rubCount, 0);
  // After 120 strokes the rash still stood at 255 - 120 = 135, so the finishing stroke must clear
  // it in one go rather than fade it by one more.
  for (const char* spot : {"rashes", "drop1", "drop2", "drop3", "drop4"})
    EXPECT_EQ(face(spot)->opacity(), 0) << spot;
  EXPECT_TRUE(face("happyLip")->isVisible());
  EXPECT_FALSE(face("Lips")->isVisible());
  rub(5);  // the towel is no longer in the hand
  // Still 10, not 9: the finishing stroke leaves "rect" alone, and so do the five moves after it.
  EXPECT_EQ(node({"rect"})->opacity(), 10);

  seconds(0.55f);
  EXPECT_LT(distance(node({"towelW"})->position(), {80.8f, 210.14f}), 0.01f);
  EXPECT_FALSE(node({"towelW"})->isVisible());
  EXPECT_TRUE(node({"btn4"})->isVisible());
  LevelUp* popup = nullptr;
  seconds(0.5f);
  for (auto& child : level->children())
    if (auto* p = dynamic_cast<LevelUp*>(child.get())) popup = p;
  ASSERT_NE(popup, nullptr);
  // The popup gets this level's own number, the one LevelUp::runSceneNumber() maps to
  // GamePlaySceneTreatment, so that replay opens the same level again.
  EXPECT_EQ(popup->levelNumber, 6);
  EXPECT_EQ(popup->localZOrder(), 20);
  std::vector<std::string> sounds = observed("effect");
  // The popup plays the completion sound once when it is shown, as the LevelUp tests expect, so
  // the second one heard here comes on top of that.
  EXPECT_EQ(std::vector<std::string>(sounds.end() - 3, sounds.end()),
            (std::vector<std::string>{"sounds/spa/when-finalized.mp3", "sounds/completion.mp3",
                                      "sounds/completion.mp3"}));
}

TEST_F(TreatmentTest, AVegetableReleasedShortOfThePotStaysInSightOnItsWayBack) {
  playTo(Step::Vegetable);
  ASSERT_EQ(level->round(), 0);  // the cauliflower, first in the chain
  Node* califlower = vegetable("califlower");
  Vec2 home = califlower->position();
  down(centre(califlower));
  EXPECT_TRUE(vegetable("handP")->isVisible());
  move({330, 700});
  move({330, 720});
  up({330, 720});
  EXPECT_FALSE(vegetable("handP")->isVisible());
  // Starts from the distance at the moment of release, so the very first frame must already bring
  // the vegetable closer. A jump home would fail too, as later frames could get no nearer.
  float last = distance(califlower->position(), home);
  for (int frame = 0; frame < 14; ++frame) {
    frames(1);
    EXPECT_TRUE(califlower->isVisible()) << "frame " << frame;
    float now = distance(califlower->position(), home);
    EXPECT_LT(now, last) << "frame " << frame;
    last = now;
  }
  seconds(0.2f);
  EXPECT_LT(distance(califlower->position(), {80.32f, 491.36f}), 0.01f);
  EXPECT_TRUE(califlower->isVisible());
  EXPECT_EQ(level->step(), Step::Vegetable);
  EXPECT_EQ(level->round(), 0);
  // A miss arms the same vegetable again: step and round stay as they were and its animation is
  // playing once more.
  EXPECT_EQ(level->soupTimeline->currentAnimation(), "califlowerAni");
  EXPECT_TRUE(level->soupTimeline->isPlaying());
}

// A child who misses and grabs again at once gets the thing back under the finger: neither the
// way home nor the re-arm of the miss pulls it away.
TEST_F(TreatmentTest, TakingAThingAgainOnItsWayHomeKeepsItUnderTheFinger) {
  // A tool of the main node stays shown and its button stays away.
  playTo(Step::Heart);
  // Read before the press, because the button is hidden while its tool is out and the second grab
  // uses the same point.
  Vec2 button = centre(node({"btn1"}));
  down(button);
  move({200, 150});
  up({200, 150});
  seconds(0.2f);
  down(button);
  move({150, 250});
  // With the 0.2 s before it this makes 0.8 s since the release, past the end of the glide home,
  // so a leftover movement or re-arm would have shown itself by now.
  seconds(0.6f);
  EXPECT_TRUE(node({"heartBeatW"})->isVisible());
  EXPECT_FALSE(node({"btn1"})->isVisible());
  EXPECT_LT(distance(centre(node({"heartBeatW"})), {150, 250}), 0.01f);
  move(centre(node({"rect"})));
  EXPECT_EQ(count("played", "heartBeatW"), 1u);
  up(centre(node({"rect"})));

  // The same for a vegetable of the cooking scene.
  playTo(Step::Vegetable);
  Node* califlower = vegetable("califlower");
  down(centre(califlower));
  move({330, 700});
  up({330, 700});
  seconds(0.2f);
  // The vegetable is caught in mid-flight, so the second press goes to where it is now and not to
  // its resting place.
  Vec2 caught = centre(califlower);
  down(caught);
  seconds(0.6f);  // past the end of the way home
  EXPECT_LT(distance(centre(califlower), caught), 0.01f);
  EXPECT_FALSE(level->soupTimeline->isPlaying());
  move(centre(vegetable("cookerFront")));
  // Reaching the pot is enough: the vegetable is hidden and its "W" animation starts before any
  // release.
  EXPECT_FALSE(califlower->isVisible());
  EXPECT_EQ(count("played", "califlowerW"), 1u);
}

TEST_F(TreatmentTest, AfterAPhotographEveryButtonAndTheGridAreShown) {
  playTo(Step::Heart);
  node({"grid"})->setVisible(false);  // as it is until its step first opens it
  down(centre(node({"btn1"})));
  move(centre(node({"rect"})));  // the heart beats: its button is away for a while
  up(centre(node({"rect"})));
  // Both must be hidden before the picture is taken, or finding them shown afterwards would prove
  // nothing.
  ASSERT_FALSE(node({"btn1"})->isVisible());
  ASSERT_FALSE(node({"grid"})->isVisible());
  tap(centre(level->skeleton.capture));
  frames(1);
  EXPECT_EQ(count("capture", Files::instance().writablePath() + "GalleryImageName.png"), 1u);
  // The capture does not put back the earlier visibility: "btn1" and the grid were hidden before
  // it and are shown after it.
  for (const char* name : {"grid", "btn0", "btn1", "btn2", "btn3", "btn4"})
    EXPECT_TRUE(node({name})->isVisible()) << name;
  EXPECT_TRUE(level->isSceneTouchEnable());
}

TEST_F(TreatmentTest, DoneEndsTheGridStepWithoutAThermometer) {
  tap(centre(node({"btn0"})));
  EXPECT_EQ(count("played", "gridCome"), 1u);
  seconds(0.6f);
  ASSERT_TRUE(node({"tick"})->isVisible());
  tap(centre(node({"tick"})));
  // The tick does not change the step at once; the heart step opens within the following second.
  EXPECT_EQ(level->step(), Step::Thermometer);
  seconds(1);
  EXPECT_EQ(level->step(), Step::Heart);
  EXPECT_FALSE(face("thermameter")->isVisible());
  EXPECT_EQ(level->skeleton.mainTimeline->currentAnimation(), "btn1Ani");
  tap(centre(node({"btn0"})));  // the grid opens only once
  EXPECT_EQ(count("played", "gridCome"), 1u);
}

}  // namespace
