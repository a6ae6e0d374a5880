/*
 * Plays the boy's dress-making level with simulated fingers: the cloth is dragged to the machine
 * and held until sewn, four threads are cut, then the tie, coat and shoes grids are worked through
 * until the closing popup. The stage helpers build on each other, from clothIntoMachine() through
 * sewn() and tieGridOpen() to coatGridOpen(), so a test calls afterIntro() and then just the one
 * that reaches its stage. Steps change at the end of timed animations, so each helper waits them
 * out before returning. Results are read from the level's own fields and from the record of events
 * in `seen`.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/levels/GamePlaySceneBoyDressMaking.h"
#include "level_fixture.h"

using namespace engine;

namespace {

// Where the first cutter rests, and where it must slide back to after a failed drag.
const Vec2 kCutterHome{69.23f, 637.94f};
using Step = GamePlaySceneBoyDressMaking::Step;

class BoyTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    auto scene = GamePlaySceneBoyDressMaking::createScene();
    ASSERT_TRUE(scene);
    // A plain pointer to the scene's first child. It owns nothing and is valid only while the
    // scene given to run() lives.
    boy = static_cast<GamePlaySceneBoyDressMaking*>(scene->children()[0].get());
    run(scene);
  }
  Node* find(std::initializer_list<const char*> path) { return boy->skeleton.find(path); }
  // Walks down from the body bone one child at a time. A missing name turns the result into null,
  // which then carries through the rest of the path.
  Node* onBoy(std::initializer_list<const char*> path) {
    Node* n = find({"popup", "Boy", "BodyBone"});
    for (const char* name : path)
      n = n ? n->childByName(name) : nullptr;
    return n;
  }
  Vec2 at(std::initializer_list<const char*> path) { return centre(find(path)); }
  // Finger 0 down at `from`, a few moves to `to` (by way of `via` when given), up.
  void drag(Vec2 from, Vec2 to, std::optional<Vec2> via = {}) {
    down(from);
    Vec2 start = from;
    // One leg without `via`, two with it; the second leg starts where the first ended.
    for (Vec2 end : via ? std::vector<Vec2>{*via, to} : std::vector<Vec2>{to}) {
      // Five equal moves per leg, the last one on its end point. From (0, 0) to (100, 50) the
      // finger passes (20, 10), (40, 20), (60, 30), (80, 40) and (100, 50).
      for (int i = 1; i <= 5; ++i)
        move(start + (end - start) * (i / 5.0f));
      start = end;
    }
    up(to);
  }
  // Returns on the first frame without a flying picture, so a test can look at the arrival itself.
  // The limit of 60 frames keeps a picture that never lands from hanging the test.
  void untilLanded() {
    for (int i = 0; i < 60 && boy->childByName("flying"); ++i)
      frames(1);
  }
  void afterIntro() { seconds(16); }  // the cloth button blinks 15.4 s after entry
  // The step turns to Machine only once the machine has come in, so the wait is part of the move.
  void clothIntoMachine() {
    drag(at({"btn0"}), at({"rect"}));
    seconds(2.1f);
  }
  // Measured anew at each call, so the point follows the cloth wherever the machine has it.
  Vec2 machineCloth() { return at({"StichMachine", "Machine", "curtainCloth"}); }
  // A hold of 4.8 s is just past the time the sewing needs: 4.6 s still resets it and 4.7 s
  // completes it. The 3 s afterwards let the machine leave and the first thread step begin.
  void sewn() {
    clothIntoMachine();
    down(machineCloth());
    seconds(4.8f);
    up(machineCloth());
    seconds(3);
  }
  // Areas are numbered one ahead of the threads: cut(1) drops on rect2 and cut(4) on rect5. The
  // wait covers the cutting animation and the change to the next step.
  void cut(int n) {
    drag(at({"btn1"}), at({("rect" + std::to_string(n + 1)).c_str()}));
    seconds(2.8f);
  }
  // The threads have to be cut in order, because the cutter in use reacts only to its own area.
  void tieGridOpen() {
    sewn();
    for (int n = 1; n <= 4; ++n)
      cut(n);
    tap(at({"btn2"}));
    seconds(1.8f);
  }
  // Closes the tie grid with nothing chosen, then opens the coat grid. Each tap needs its wait,
  // since the next target is brought in by an animation.
  void coatGridOpen() {
    tieGridOpen();
    tap(at({"tick1"}));
    seconds(2);
    tap(at({"btn3"}));
    seconds(2);
  }
  // Counts records from index `from` on, so a test can take seen.size() as a mark and ignore what
  // came earlier. An empty name matches every record of that kind.
  size_t since(size_t from, const std::string& kind, const std::string& name = "") const {
    size_t n = 0;
    for (size_t i = from; i < seen.size(); ++i)
      n += seen[i].kind == kind && (name.empty() || seen[i].name == name);
    return n;
  }
  // True only if no part of the node's box overlaps the 640 x 960 screen; a node partly in view
  // does not count.
  static bool offScreen(const Node* n) {
    return !n->worldBoundingBox().intersects({{0, 0}, {640, 960}});
  }
  GamePlaySceneBoyDressMaking* boy = nullptr;
};

TEST_F(BoyTest, BuildsItsContentPickersAndSettings) {
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "5");
  for (const char* key : keys::GroomDressUp)
    EXPECT_EQ(Settings::instance().describe(key), "0") << key;
  EXPECT_EQ(boy->skeleton.home->position(), (Vec2{604.83f, 901.05f}));
  EXPECT_EQ(boy->skeleton.capture->position(), (Vec2{604.83f, 780.58f}));

  // Every node the steps use, under its parent.
  const std::vector<std::vector<const char*>> paths = {{"curtain"},
                                                       {"popup", "girl"},
                                                       {"Indication"},
                                                       {"StichMachine", "Machine", "dotedcloth"},
                                                       {"StichMachine", "Machine", "pin1"},
                                                       {"btn0cloth"},
                                                       {"pent"},
                                                       {"tick1"},
                                                       {"GridTie", "Up"},
                                                       {"GridCoat", "tick"},
                                                       {"GridShoes", "Down"},
                                                       {"part5"},
                                                       {"threadcutter4btn1"},
                                                       {"rect5"}};
  // Follows each path link by link, so a node that exists under the wrong parent fails too.
  for (auto& path : paths) {
    Node* n = boy->skeleton.main;
    for (const char* name : path)
      n = n ? n->childByName(name) : nullptr;
    EXPECT_NE(n, nullptr) << path.back();
  }
  // These are looked up by name alone, wherever they sit below the main node; Sprite_12, for one,
  // hangs several bones deep.
  for (const char* bone : {"Sprite_12", "thread4", "RightShoe", "rightarm", "nod"})
    EXPECT_NE(boy->skeleton.main->findByName(bone), nullptr) << bone;

  ASSERT_EQ(boy->coatGrid.thumbnails.size(), 1u);
  ASSERT_EQ(boy->shoesGrid.thumbnails.size(), 1u);
  ASSERT_EQ(boy->tieGrid.thumbnails.size(), 4u);
  // Thumbnails are indexed by category, then item, and the path follows: [0][5] is
  // item0/small/5.png, and [3][11] of the ties is item3/small/11.png.
  EXPECT_EQ(boy->coatGrid.thumbnails[0][5]->texturePath(), "boyDressUp/item0/small/5.png");
  EXPECT_EQ(boy->coatGrid.thumbnails[0][5]->position(), (Vec2{58.58f, 368.5f}));
  EXPECT_EQ(boy->shoesGrid.thumbnails[0][11]->texturePath(), "shoesboy/item0/small/11.png");
  EXPECT_EQ(boy->tieGrid.thumbnails[3][11]->texturePath(), "tie/item3/small/11.png");
  EXPECT_EQ(boy->tieGrid.thumbnails[3][11]->position(), (Vec2{413.26f, 45.62f}));
  for (ItemGrid* g : {&boy->coatGrid, &boy->shoesGrid, &boy->tieGrid}) {
    for (Sprite* target : g->setup.targets)
      EXPECT_NE(target, nullptr);
  }
  // One coat dresses five sprites (body, both shoulders, both arms) and one pair of shoes dresses
  // two.
  EXPECT_EQ(boy->coatGrid.setup.targets.size(), 5u);
  EXPECT_EQ(boy->shoesGrid.setup.targets.size(), 2u);
  // Only the tie picker's arrows shake.
  EXPECT_GT(boy->tieGrid.up->runningActionCount(), 0u);
  EXPECT_EQ(boy->coatGrid.up->runningActionCount(), 0u);

  // What reacts from creation stays out of reach until an animation brings it in.
  for (const char* name : {"tick1", "btn_1", "btn_4", "btn0", "GridTie", "GridCoat"})
    EXPECT_TRUE(offScreen(find({name}))) << name;
  EXPECT_TRUE(offScreen(find({"GridCoat", "tick"})));
  EXPECT_EQ(count("played", "breathing"), 1u);
  EXPECT_EQ(count("played", "ani"), 1u);
}

TEST_F(BoyTest, AFailedClothDragReturnsItAndTheNextDropCancelsTheReblink) {
  afterIntro();
  ASSERT_EQ(boy->step(), Step::Cloth);
  Node* cloth = find({"btn0cloth"});
  // This point is away from the machine's area, so the drop fails and the cloth starts its way
  // home.
  drag(at({"btn0"}), {300, 700});
  EXPECT_EQ(count("effect", "sounds/item-dragged.mp3"), 1u);
  EXPECT_FALSE(cloth->isVisible());
  EXPECT_TRUE(find({"btn0"})->isVisible());
  EXPECT_EQ(boy->step(), Step::Cloth);
  // Taken while the failed drag's re-blink is still pending, so that any later blink shows up as a
  // difference.
  size_t blinks = count("played", "btn0Blink");

  // Picked up again while it still slides home: it stays under the finger.
  seconds(0.1f);
  down(at({"btn0"}));
  move({320, 650});
  seconds(0.1f);
  EXPECT_EQ(cloth->position(), (Vec2{320, 650}));
  move(at({"rect"}));
  up(at({"rect"}));
  EXPECT_EQ(count("effect", "sounds/item-dragged.mp3"), 1u);  // dropped: no return
  EXPECT_EQ(boy->step(), Step::Cloth);                        // until the machine has come in
  seconds(0.6f);  // past the failed drag's pending re-blink
  EXPECT_EQ(count("played", "btn0Blink"), blinks);
  // Together with the 0.6 s above this makes 2.1 s since the drop, the same wait as in
  // clothIntoMachine().
  seconds(1.5f);
  EXPECT_EQ(boy->step(), Step::Machine);
  EXPECT_EQ(count("played", "stichmachineCome"), 1u);
  EXPECT_FALSE(cloth->isVisible());
}

// One way of letting go of the cloth: how long it was held, whether the touch ends by a cancel or
// a release, and whether the sewing should then count as done.
struct Hold {
  float seconds;
  bool cancel;
  bool finishes;
};

class BoyMachineTest : public BoyTest, public ::testing::WithParamInterface<Hold> {};

TEST_P(BoyMachineTest, HoldingTheMachinesClothForItsTimeSewsElseItResets) {
  const Hold h = GetParam();
  afterIntro();
  clothIntoMachine();
  ASSERT_EQ(boy->step(), Step::Machine);
  down(machineCloth());
  EXPECT_EQ(boy->machineHoldCount, 1);
  EXPECT_EQ(count("played", "machineAni"), 1u);
  seconds(h.seconds);
  h.cancel ? cancel(machineCloth()) : up(machineCloth());
  // Long enough for the machine to leave after a completed hold. After a short one it shows that
  // nothing finishes late.
  seconds(3);
  if (h.finishes) {
    EXPECT_EQ(boy->step(), Step::Thread1);
    EXPECT_EQ(count("played", "stichmachineOut"), 1u);
    // Finishing swaps what is shown: the trouser sprite on the leg and the loose piece go, and the
    // first part appears.
    EXPECT_FALSE(onBoy({"LeftLegJointBone", "LeftLegBone", "Sprite_12"})->isVisible());
    EXPECT_FALSE(find({"pent"})->isVisible());
    EXPECT_TRUE(find({"part1"})->isVisible());
    return;
  }
  EXPECT_EQ(boy->step(), Step::Machine);
  // A short hold must leave no trace: the count returns to 0 and the timeline to frame 0, or the
  // next press would continue a half-done run.
  EXPECT_EQ(boy->machineHoldCount, 0);
  EXPECT_FALSE(boy->machineTimeline->isPlaying());
  EXPECT_EQ(boy->machineTimeline->currentFrame(), 0);
  EXPECT_EQ(count("played", "stichmachineOut"), 0u);
  // The next press sews from the beginning.
  down(machineCloth());
  // Two in total, one for the short hold and one for this press.
  EXPECT_EQ(count("effect", "sounds/sewing.mp3"), 2u);
  seconds(4.8f);
  up(machineCloth());
  seconds(1.2f);
  EXPECT_EQ(count("played", "stichmachineOut"), 1u);
}

// The limit lies between 4.6 s and 4.7 s, and both sides are tried with a release and with a
// cancel, which must behave alike.
INSTANTIATE_TEST_SUITE_P(Releases, BoyMachineTest,
                         ::testing::Values(Hold{4.6f, false, false}, Hold{4.6f, true, false},
                                           Hold{4.7f, false, true}, Hold{4.7f, true, true}));

TEST_F(BoyTest, ASecondFingerOnTheClothFinishesTheSewingOnTheNextRelease) {
  afterIntro();
  clothIntoMachine();
  down(machineCloth(), 0);
  seconds(2.5f);
  down(machineCloth(), 1);
  // The count goes up with each finger pressed, not with time. At two, the next release finishes
  // the sewing although only 2.5 s have passed.
  EXPECT_EQ(boy->machineHoldCount, 2);
  EXPECT_EQ(count("effect", "sounds/sewing.mp3"), 1u);  // no second sewing run
  // Marks the record just before the release, so that sounds and stops from the intro and the
  // sewing are left out.
  size_t released = seen.size();
  up(machineCloth(), 1);
  // The first run's end would fall 2 s later, between the completion sound and the next blink:
  // it must not cut that sound.
  seconds(3);
  EXPECT_EQ(since(released, "effects-stop"), 2u);  // the release and the machine going out
  EXPECT_EQ(since(released, "effect", "sounds/completion.mp3"), 1u);
  EXPECT_EQ(boy->step(), Step::Thread1);
  up(machineCloth(), 0);  // the first finger lets go: nothing more happens
  seconds(1);
  EXPECT_EQ(count("played", "stichmachineOut"), 1u);
}

TEST_F(BoyTest, ACutterOnlyReactsToItsOwnArea) {
  afterIntro();
  sewn();
  Node* cutter = find({"threadcutter1btn1"});
  Node* thread = onBoy({"threadsbone", "thread1"});
  ASSERT_EQ(boy->step(), Step::Thread1);
  for (const char* other : {"rect3", "rect4", "rect5"}) {
    SCOPED_TRACE(other);
    // The return sound is counted per round, because the record keeps growing through the loop.
    size_t returned = count("effect", "sounds/item-dragged.mp3");
    drag(at({"btn1"}), at({other}), Vec2{520, 560});  // around the cutter's own thread
    EXPECT_EQ(count("effect", "sounds/item-dragged.mp3"), returned + 1);
    EXPECT_FALSE(cutter->isVisible());
    EXPECT_TRUE(find({"btn1"})->isVisible());
    // The cutter is hidden at once but still slides home; its position is only settled after this
    // wait.
    seconds(0.6f);
    EXPECT_NEAR(cutter->position().x, kCutterHome.x, 0.01f);
    EXPECT_NEAR(cutter->position().y, kCutterHome.y, 0.01f);
    EXPECT_EQ(boy->step(), Step::Thread1);
    EXPECT_EQ(count("played", "thread1Working"), 0u);
    EXPECT_TRUE(thread->isVisible());
  }
  drag(at({"btn1"}), at({"rect2"}));
  EXPECT_EQ(count("played", "thread1Working"), 1u);
  // The thread changes partway through the cut: thread 1 is gone and thread 2 shows by now, while
  // the step itself moves on only after the further 2.1 s.
  seconds(0.7f);
  EXPECT_FALSE(thread->isVisible());
  EXPECT_TRUE(onBoy({"threadsbone", "thread2"})->isVisible());
  seconds(2.1f);
  EXPECT_EQ(boy->step(), Step::Thread2);
  EXPECT_TRUE(find({"part2"})->isVisible());
}

TEST_F(BoyTest, Tick1ClosesTheTieStepWithNothingChosen) {
  afterIntro();
  tieGridOpen();
  EXPECT_EQ(find({"tick1"})->position(), (Vec2{570, 60}));  // nudged once the grid is in
  tap(at({"tick1"}));
  tap(at({"tick1"}));  // taken once only
  EXPECT_EQ(count("played", "btn2GridOut"), 1u);
  seconds(2);
  EXPECT_EQ(boy->step(), Step::Coat);
  EXPECT_EQ(count("played", "GridfirstCome"), 1u);
  // Leaving without a choice must not put a tie on the boy, so all four targets stay hidden.
  for (Sprite* part : boy->tieGrid.setup.targets)
    EXPECT_FALSE(part->isVisible());
}

TEST_F(BoyTest, TieTabsPickPartsAndKeepTheTickWhereItWasNudged) {
  afterIntro();
  tieGridOpen();
  tap(at({"btn_4"}));
  EXPECT_EQ(boy->tieGrid.currentCategory, 3);
  EXPECT_TRUE(boy->skeleton.particles.touch->isActive());  // not claimed: no release came
  EXPECT_TRUE(boy->tieGrid.thumbnails[3][5]->isVisible());
  tap(centre(boy->tieGrid.thumbnails[3][5]));
  seconds(0.8f);
  // In the tie picker each category dresses its own target, so category 3 changes target 3 and
  // leaves the others alone.
  Sprite* knot = boy->tieGrid.setup.targets[3];
  EXPECT_TRUE(knot->isVisible());
  // The worn texture is the thumbnail's path without the "small" folder.
  EXPECT_EQ(knot->texturePath(), "tie/item3/5.png");
  EXPECT_EQ(boy->chosenTexturePath2, "tie/item3/5.png");
  tap(at({"btn_1"}));  // the tabs still react after an arrival
  EXPECT_EQ(boy->tieGrid.currentCategory, 0);
  tap(at({"GridTie", "Down"}));  // from the first page back to the last
  EXPECT_TRUE(boy->tieGrid.thumbnails[0][11]->isVisible());
  tap(centre(boy->tieGrid.thumbnails[0][11]));
  seconds(0.8f);
  EXPECT_EQ(boy->tieGrid.setup.targets[0]->texturePath(), "tie/item0/11.png");
  // Gives any move started by the arrivals time to show. The tick is nudged once, when the grid
  // comes in, and a pick must not shift it again.
  seconds(0.5f);
  EXPECT_EQ(find({"tick1"})->position(), (Vec2{570, 60}));
}

TEST_F(BoyTest, ASecondCoatRerunsTheArrivalAndTheCoatTabStopsReacting) {
  afterIntro();
  coatGridOpen();
  // Unlike the other tabs, the coat tab claims its touch: the release stops the touch particle.
  EXPECT_FALSE(boy->skeleton.particles.touch->isActive());
  tap(at({"GridCoat", "1"}));
  seconds(0.8f);
  EXPECT_FALSE(boy->coatGrid.gridTabsEnabled);
  boy->coatTickActive = false;  // so that the second arrival is seen setting it

  size_t before = seen.size();
  tap(at({"GridCoat", "2"}));
  untilLanded();
  // The coat is saved as its item number under the first dress-up key; the shoes use the second.
  EXPECT_EQ(Settings::instance().describe(keys::GroomDressUp[0]), "2");
  EXPECT_EQ(since(before, "effect", "sounds/completion.mp3"), 1u);
  EXPECT_EQ(boy->chosenTexturePath, "boyDressUp/item0/2.png");
  // The textures are collected in target order, so the comparison also catches pieces that were
  // swapped, such as a left arm on the right.
  std::vector<std::string> textures;
  for (Sprite* piece : boy->coatGrid.setup.targets) {
    EXPECT_TRUE(piece->isVisible());
    textures.push_back(piece->texturePath());
  }
  EXPECT_EQ(textures, (std::vector<std::string>{
                          "boyDressUp/item0/2.png", "boyDressUp/item0/leftShoulder/2.png",
                          "boyDressUp/item0/rightShoulder/2.png", "boyDressUp/item0/leftArm/2.png",
                          "boyDressUp/item0/rightArm/2.png"}));
  EXPECT_TRUE(boy->skeleton.particles.get("particles/dressExplosion3.plist")->isActive());
  tap(at({"GridCoat", "tick"}));  // the second arrival brought the tick back
  EXPECT_EQ(count("played", "gridCoatOut"), 1u);

  // The coat tab no longer reacts; a tie tab still does.
  before = seen.size();
  Node* coatTab = find({"btn3"});
  // Brings the tab to a free spot on the screen, so that a missing reaction comes from the tab
  // being switched off and not from being out of reach.
  coatTab->setPosition(320, 700);
  tap(centre(coatTab));
  EXPECT_EQ(since(before, "effect", "sounds/selection.mp3"), 0u);
  Node* tieTab = find({"btn_2"});
  tieTab->setPosition(320, 850);
  tap(centre(tieTab));
  // Still counted from the mark before the coat tab's tap: the single selection sound belongs to
  // the tie tab.
  EXPECT_EQ(since(before, "effect", "sounds/selection.mp3"), 1u);
  EXPECT_EQ(since(before, "played", "btn2GridItemsCome"), 1u);
  EXPECT_EQ(boy->tieGrid.currentCategory, 1);
}

TEST_F(BoyTest, ShoesDressBothFeetAndTheirTickEndsTheLevel) {
  afterIntro();
  coatGridOpen();
  // A coat has to be chosen first, because its arrival is what makes the tick in the grid react.
  tap(at({"GridCoat", "0"}));
  seconds(0.8f);
  tap(at({"GridCoat", "tick"}));
  seconds(2);
  ASSERT_EQ(boy->step(), Step::Shoes);
  tap(at({"btn4"}));
  seconds(2);
  tap(at({"GridShoes", "3"}));
  seconds(0.8f);
  EXPECT_EQ(Settings::instance().describe(keys::GroomDressUp[1]), "3");
  EXPECT_EQ(boy->shoesGrid.setup.targets[0]->texturePath(), "shoesboy/item0/3.png");
  // The second foot uses the same item number with an R added: item 3 gives 3.png and 3R.png.
  EXPECT_EQ(boy->shoesGrid.setup.targets[1]->texturePath(), "shoesboy/item0/3R.png");
  EXPECT_TRUE(boy->shoesGrid.setup.targets[1]->isVisible());
  tap(at({"GridShoes", "tick"}));
  seconds(1.6f);
  Node* popup = nullptr;
  // The popup is recognised by its type, so the test does not depend on a node name or on its
  // place among the children.
  for (auto& child : boy->children())
    if (className(typeid(*child)) == "LevelUp") popup = child.get();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 1u);
}

TEST_F(BoyTest, ACaptureTapOnAnActiveStepButtonAlsoCarriesOutTheStep) {
  afterIntro();
  Node* clothButton = find({"btn0"});
  // Lays the cloth button over the capture button, so that a single press falls on both.
  clothButton->setPosition(boy->skeleton.capture->position());
  down(centre(boy->skeleton.capture));
  EXPECT_TRUE(find({"btn0cloth"})->isVisible());  // the cloth is in hand
  EXPECT_FALSE(clothButton->isVisible());
  EXPECT_EQ(count("effect", "sounds/Camera.mp3"), 1u);
  up(centre(boy->skeleton.capture));
  // Leaves time for the picture to be taken and for what was hidden for it to be shown again.
  seconds(0.2f);
  EXPECT_TRUE(find({"btn3"})->isVisible());  // the capture-hidden set is back
  EXPECT_TRUE(find({"Indication"})->isVisible());
}

}  // namespace
