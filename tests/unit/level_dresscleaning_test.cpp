/*
 * Plays the dress cleaning level with simulated touches, frame by frame, and checks its steps in
 * order: make-up, soap, needles, iron, upper garment and the closing popup. The fixture builds the
 * level and runs its scene, and its helpers build on one another, so a test calls the one that
 * ends at the step it wants to look at. Waits turn into frames at 30 per second and sit just
 * before or just after the moment a step changes. Sounds, animations and setting writes come back
 * from one recorded list, which a test clears when it cares about later events alone.
 */
#include <gtest/gtest.h>

#include "engine/particles.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/LevelUp.h"
#include "game/scenes/levels/GamePlaySceneDressCleaning.h"
#include "level_fixture.h"

using namespace engine;

namespace {

// gtest makes a new fixture and runs SetUp for each test, so no test inherits another's progress.
// The helpers toMakeup, toSoap, toNeedles and toUpper begin with the intro's wait, so a test uses
// one of them, once, on a fresh level.
class DressCleaningTest : public LevelTest {
 protected:
  void SetUp() override {
    // The base class goes first: it sets the content root, the search paths and the renderer
    // before the scene is built.
    LevelTest::SetUp();
    auto scene = GamePlaySceneDressCleaning::createScene();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the level
    // without a null check.
    ASSERT_TRUE(scene);
    // The cast is unchecked and relies on createScene making the level the scene's first child.
    level = static_cast<GamePlaySceneDressCleaning*>(scene->children()[0].get());
    run(scene);
  }
  using Level = GamePlaySceneDressCleaning;

  // Each helper plays the level the way a child does, up to the start of the next step.
  void toMakeup() {
    // 16 s are 480 frames, and 15.37 s are about 461, so the button is open with some 0.6 s to
    // spare.
    seconds(16);  // the intro ends 15.37 s after entry
    tap(centre(level->makeupButton));
    // Twice 0.866 s is 1.732 s, which 1.8 s (54 frames) just covers.
    seconds(1.8f);  // the tabs come 0.866 s after the tap, the hint hand as long again
  }
  void toSoap() {
    toMakeup();
    tap(centre(level->makeupTick));
    // The soap opens late: the tick's own test still finds the make-up step 1.7 s after the tick
    // and the soap step 2.6 s after it.
    seconds(2.6f);
  }
  // n moves of a held finger over the soap's area, alternating a little left and right.
  void rub(int n) {
    // The finger must already be down on the soap's button, because without a held soap the moves
    // rub nothing.
    Vec2 c = centre(level->soapArea);
    // Neighbouring moves differ by 8 points, so the finger is in motion on each frame. One move
    // takes one frame, so 240 rubs last 8 s.
    for (int i = 0; i < n; ++i)
      move(c + Vec2{i % 2 ? -4.0f : 4.0f, 0});
  }
  void finishSoap() {
    down(centre(level->soapButton));
    // The dust starts at opacity 255 and loses 1 per rub: 240 rubs leave 15, and the 241st clears
    // it and ends the soap.
    rub(241);
    up(centre(level->soapArea));
    // The needle's button opens about 2 s after the last rub, so a shorter wait would leave it
    // shut.
    seconds(2.1f);
  }
  void toNeedles() {
    toSoap();
    finishSoap();
  }
  void sew(int k) {
    down(centre(level->needleButton));
    // The move into the tear area is already the drop. The lift after it merely frees the finger
    // for the next touch.
    move(centre(level->tearAreas[k]));
    up(centre(level->tearAreas[k]));
    // Covers the whole sewing: the thread shows and goes, the needle's button returns, then the
    // next step opens.
    seconds(3.1f);
  }
  // From the needles to the upper garment: three tears, the iron, the spray and the press.
  void mendAndIron() {
    // Tears count from 1, like the indices of needles, tearAreas and threads used in these tests.
    for (int k = 1; k <= Level::kTears; ++k)
      sew(k);
    down(centre(level->ironButton));
    move(centre(level->ironArea));
    up(centre(level->ironArea));
    // A tap doesn't check that its target is ready. A wait cut too short here shows up later, as a
    // wrong step in the calling test.
    seconds(1.1f);
    tap(centre(level->shower));
    seconds(2.8f);
    tap(centre(level->pressIron));
    seconds(6.0f);
  }
  void toUpper() {
    toNeedles();
    mendAndIron();
  }
  // Neither index is checked. The first test asserts the sizes these calls rely on.
  Sprite* thumb(ItemGrid& g, int category, int item) { return g.thumbnails[category][item]; }
  // Gives null while no popup is open, so the tests can also check that it hasn't come yet.
  Node* popup() const {
    for (auto& child : level->children())
      if (className(typeid(*child)) == "LevelUp") return child.get();
    return nullptr;
  }

  // Not owned: it points into the running scene and is good for as long as that scene lives.
  GamePlaySceneDressCleaning* level = nullptr;
};

// Looks at the level before a step is played, so a node missing from the content is reported here
// by its name.
TEST_F(DressCleaningTest, BuildsEveryNodeGridAndTimelineItsStepsUse) {
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "3");
  for (const char* key : keys::GirlDressUp)
    EXPECT_EQ(Settings::instance().describe(key), "0") << key;
  std::vector<std::pair<const char*, const Node*>> nodes = {
      {"btn0", level->makeupButton},   {"btn1", level->soapButton},
      {"btn2", level->needleButton},   {"btn3", level->ironButton},
      {"btn4_1", level->upperButton},  {"tick", level->makeupTick},
      {"tick_2439", level->upperTick}, {"btn1Soap", level->soap},
      {"rectsoap", level->soapArea},   {"soapParticle", level->soapParticle},
      {"Btn3Iron", level->iron},       {"btn3Rect", level->ironArea},
      {"shower", level->shower},       {"Iron/Iron", level->pressIron},
      {"dust", level->dust},           {"headcap", level->headcap},
      {"headcap1", level->headcap1}};
  // These arrays are filled from index 1, so the loop starts there and includes kTears.
  for (int k = 1; k <= Level::kTears; ++k) {
    nodes.push_back({"needle", level->needles[k]});
    nodes.push_back({"tear area", level->tearAreas[k]});
    nodes.push_back({"thread", level->threads[k]});
  }
  for (int i = 1; i <= 5; ++i)
    nodes.push_back({"part", level->parts[i]});
  for (auto& [name, node] : nodes)
    EXPECT_NE(node, nullptr) << name;
  for (Timeline* t : {level->stepTimeline, level->popupTimeline, level->girl1Timeline,
                      level->girlTimeline, level->ironTimeline, level->indicationTimeline,
                      level->leftCurtainTimeline, level->rightCurtainTimeline})
    EXPECT_NE(t, nullptr);

  // The sizes are asserted, not just expected, because the lines below index into these lists.
  ASSERT_EQ(level->grid.thumbnails.size(), 5u);
  for (auto& category : level->grid.thumbnails)
    ASSERT_EQ(category.size(), 12u);
  EXPECT_EQ(thumb(level->grid, 2, 7)->texturePath(), "dressMakeUp/item2/small/7.png");
  // With four thumbnails to a page, 7 / 4 gives page 1 and 7 % 4 gives slot 3.
  EXPECT_EQ(thumb(level->grid, 2, 7)->position(), (Vec2{402.79f, 42.77f}));  // page 1, slot 3
  ASSERT_EQ(level->grid2.thumbnails.size(), 1u);
  ASSERT_EQ(level->grid2.thumbnails[0].size(), 12u);
  EXPECT_EQ(thumb(level->grid2, 0, 5)->texturePath(), "upper/item0/small/5.png");
  // Item 5 is on page 1 as well, in slot 1.
  EXPECT_EQ(thumb(level->grid2, 0, 5)->position(), (Vec2{202.73f, 48.77f}));
  EXPECT_NE(level->skeleton.hint, nullptr);
  for (ItemGrid* g : {&level->grid, &level->grid2}) {
    for (Node* tab : g->setup.tabs)
      EXPECT_NE(tab, nullptr);
    for (Sprite* target : g->setup.targets)
      EXPECT_NE(target, nullptr);
    ASSERT_TRUE(g->up && g->down);
    EXPECT_GT(g->up->runningActionCount(), 0u);  // both arrows shake
    EXPECT_GT(g->down->runningActionCount(), 0u);
  }
  EXPECT_EQ(level->dust->opacity(), 255);
  EXPECT_EQ(level->step(), Level::Step::Intro);

  seconds(2);  // the bursts stay quiet until their step
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(level->parts[i]->particleCount(), 0u) << "part" << i;
  EXPECT_EQ(level->soapParticle->particleCount(), 0u);
  EXPECT_EQ(count("played", "ani1"), 2u);  // both curtains sway from the start
}

TEST_F(DressCleaningTest, TheIntroOpensTheMakeupButtonAfterFifteenSeconds) {
  // With the frame from run() this is 15.23 s after entry. The early tap ends at 15.3 s, still
  // short of 15.37 s, and the next wait passes it.
  seconds(15.2f);
  EXPECT_EQ(level->step(), Level::Step::Intro);
  tap(centre(level->makeupButton));  // still on its way in: nothing happens
  EXPECT_EQ(count("played", "GridBtnOut"), 0u);
  seconds(0.4f);
  EXPECT_EQ(level->step(), Level::Step::MakeupButton);
  EXPECT_EQ(level->stepTimeline->currentAnimation(), "btn0Blink");
  // The whole list is compared in order, so an extra, missing or moved sound in the intro fails
  // the test.
  EXPECT_EQ(observed("effect"),
            (std::vector<std::string>{"sounds/pop_up_open.mp3", "sounds/popup/4.mp3",
                                      "sounds/pop_up_close.mp3", "sounds/popup/5.mp3",
                                      "sounds/pop_up_close.mp3", "sounds/pop_up_close.mp3",
                                      "sounds/pop_up_open.mp3", "sounds/pop_up_open.mp3"}));
}

TEST_F(DressCleaningTest, TheMakeupTickEndsTheMakeupWithNothingChosen) {
  toMakeup();
  // Drops what the way here played, so the list below holds the tick's own animation alone.
  seen.clear();
  tap(centre(level->makeupTick));
  EXPECT_EQ(observed("played"), (std::vector<std::string>{"GridBtn0ItemsOut"}));
  tap(centre(level->makeupTick));  // taken once only
  EXPECT_EQ(count("played", "GridBtn0ItemsOut"), 1u);
  // The buttons return before the soap opens, so the animation is checked first, while the step is
  // still the make-up.
  seconds(1.7f);
  EXPECT_EQ(count("played", "GridBtnAgainCome"), 1u);
  EXPECT_EQ(level->step(), Level::Step::Makeup);
  seconds(0.9f);
  EXPECT_EQ(level->step(), Level::Step::Soap);
  EXPECT_EQ(level->stepTimeline->currentAnimation(), "btn1Blink");
  // Writes made while the level was built were cleared above, so a count of 0 speaks for the tick
  // alone.
  EXPECT_EQ(count("setting", "GirlDressUp1"), 0u);  // nothing was chosen
}

TEST_F(DressCleaningTest, TheTickComesBackOnlyOnceEveryCategoryHasArrived) {
  toMakeup();
  seen.clear();
  // Sets the state by hand instead of playing an early tick, which would go on to the soap.
  level->makeupTickActive = false;  // as after an early tick
  // The last wait lets the picked item reach its place. Items 0 to 3 are on page 0, so no arrow
  // has to be tapped first.
  auto choose = [&](int category, int item) {
    tap(centre(level->grid.setup.tabs[category]));
    seconds(0.5f);
    tap(centre(thumb(level->grid, category, item)));
    seconds(0.8f);
  };
  choose(0, 1);
  choose(0, 2);  // a second choice in the same category counts once
  // Covers categories 1 to 3 and leaves out the last one. Using the category as the item number
  // gives each write its own value, such as "GirlDressUp3=2" for category 2.
  for (int c = 1; c < Level::kMakeupCategories - 1; ++c)
    choose(c, c);
  tap(centre(level->makeupTick));  // not back yet: the make-up goes on
  EXPECT_EQ(count("played", "GridBtn0ItemsOut"), 0u);
  auto* sparkle = level->skeleton.particles.get("particles/successSparkle_fullScreen.plist");
  EXPECT_FALSE(sparkle->isActive());
  choose(4, 3);
  EXPECT_TRUE(sparkle->isActive());  // the last category brings the full-screen sparkle
  std::vector<std::string> writes;
  // The true asks for the values too, as in "GirlDressUp1=2". rfind from position 0 matches a
  // prefix and so leaves other settings out.
  for (const std::string& w : observed("setting", true))
    if (w.rfind("GirlDressUp", 0) == 0) writes.push_back(w);
  EXPECT_EQ(writes,
            (std::vector<std::string>{"GirlDressUp1=1", "GirlDressUp1=2", "GirlDressUp2=1",
                                      "GirlDressUp3=2", "GirlDressUp4=3", "GirlDressUp5=3"}));
  // Category 1 got item 1, hence the picture item1/1.png.
  Sprite* lips = level->grid.setup.targets[1];
  EXPECT_TRUE(lips->isVisible());
  EXPECT_EQ(lips->texturePath(), "dressMakeUp/item1/1.png");
  // The picture that flew to its place must be gone 0.8 s after the last pick.
  EXPECT_EQ(level->childByName("flying"), nullptr);
  tap(centre(level->makeupTick));  // back now: it ends the make-up
  EXPECT_EQ(count("played", "GridBtn0ItemsOut"), 1u);
}

// Follows the dust's opacity and the rub counter through one let-go, up to the last rub and the
// opening of the needles.
TEST_F(DressCleaningTest, AboutTwoHundredFortyRubsFinishTheSoapAndALetGoKeepsTheProgress) {
  toSoap();
  down(centre(level->soapButton));
  EXPECT_FALSE(level->soapButton->isVisible());
  EXPECT_TRUE(level->soap->isVisible());
  move({560, 700});  // away from the skirt: no rubbing
  EXPECT_EQ(level->dust->opacity(), 255);
  EXPECT_FALSE(level->soapParticle->isActive());
  rub(1);
  EXPECT_TRUE(level->soapParticle->isActive());  // the foam comes with the first rub
  rub(119);
  // 255 - 120 = 135, one step of opacity per rub.
  EXPECT_EQ(level->dust->opacity(), 135);
  EXPECT_EQ(level->rubCounter, 120);
  EXPECT_EQ(count("effect", "sounds/drop1.mp3"), 4u);  // every 30th move
  up(centre(level->soapArea));
  rub(1);  // let go: a move rubs nothing
  EXPECT_EQ(level->dust->opacity(), 135);
  // Time enough for the soap to go home. Opacity and counter must come through the return
  // unchanged.
  seconds(0.6f);
  EXPECT_EQ(level->dust->opacity(), 135);
  EXPECT_EQ(level->rubCounter, 120);
  EXPECT_TRUE(level->soapButton->isVisible());
  EXPECT_FALSE(level->soap->isVisible());

  down(centre(level->soapButton));
  rub(120);  // 240 steps in all: the dust is faint but not gone
  EXPECT_EQ(level->dust->opacity(), 15);
  EXPECT_EQ(level->step(), Level::Step::Soap);
  EXPECT_EQ(count("effect", "sounds/drop1.mp3"), 8u);
  // The 241st rub takes the remaining 15 at once and sets the counter back to 0.
  rub(1);
  EXPECT_EQ(level->dust->opacity(), 0);
  EXPECT_EQ(level->rubCounter, 0);
  EXPECT_EQ(level->step(), Level::Step::Soap);  // until the needle's button opens
  // If these moves still counted, 30 of them from a counter of 0 would bring a ninth drop sound.
  // They also take 1 s, which is part of the time measured below.
  rub(30);                                      // the soap is done: further moves rub nothing
  EXPECT_EQ(count("effect", "sounds/drop1.mp3"), 8u);
  up(centre(level->soapArea));
  seconds(0.9f);  // 1.93 s after the last rub
  EXPECT_EQ(level->step(), Level::Step::Soap);
  // Three more frames bring the time since the last rub to about 2.03 s, past the opening.
  seconds(0.1f);
  EXPECT_EQ(level->step(), Level::Step::Needle1);
  EXPECT_EQ(level->stepTimeline->currentAnimation(), "btn2Blink");
  EXPECT_EQ(count("effect", "sounds/expression/amazing.mp3"), 1u);
}

TEST_F(DressCleaningTest, ASoapPickedUpAgainOnItsWayHomeStaysInTheHand) {
  toSoap();
  down(centre(level->soapButton));
  rub(10);
  up(centre(level->soapArea));
  // Six frames, so the soap is still moving when it is picked up again.
  seconds(0.2f);
  down(centre(level->soapButton));  // the button is still where the soap went out from
  seconds(0.5f);                    // past the let-go's own return
  EXPECT_EQ(level->step(), Level::Step::Soap);
  EXPECT_TRUE(level->soap->isVisible());
  EXPECT_FALSE(level->soapButton->isVisible());
  rub(5);
  // Ten rubs before the let-go and five after it: 255 - 15 = 240.
  EXPECT_EQ(level->dust->opacity(), 240);
  // The fifth rub has the even index 4, so it ended 4 points to the right, and the soap sits
  // exactly under the finger.
  EXPECT_EQ(level->soap->position(), centre(level->soapArea) + Vec2({4, 0}));
}

TEST_F(DressCleaningTest, ANeedleLetGoShortVanishesAndItsButtonIsBackAtOnce) {
  toNeedles();
  // The blink has already played when the step opened, so the later checks compare with this count
  // instead of with 0.
  size_t blinks = count("played", "btn2Blink");
  down(centre(level->needleButton));
  Node* needle = level->needles[1];
  EXPECT_TRUE(needle->isVisible());
  EXPECT_FALSE(level->needleButton->isVisible());
  move({200, 600});
  up({200, 600});
  EXPECT_FALSE(needle->isVisible());
  EXPECT_TRUE(level->needleButton->isVisible());
  EXPECT_EQ(level->step(), Level::Step::Needle1);
  EXPECT_EQ(count("effect", "sounds/item-dragged.mp3"), 2u);  // the soap's end, this let-go
  EXPECT_EQ(count("played", "btn2Blink"), blinks);
  seconds(0.5f);
  EXPECT_EQ(count("played", "btn2Blink"), blinks + 1);
  // Let go at (200, 600), yet back at its starting place for the next try.
  EXPECT_EQ(needle->position(), (Vec2{76.9f, 546.75f}));
}

TEST_F(DressCleaningTest, DroppingANeedleCancelsEveryPendingCallbackOfTheLayer) {
  toNeedles();
  down(centre(level->needleButton));
  move({200, 600});
  up({200, 600});  // the blink is due in 0.5 s
  seconds(0.2f);
  size_t blinks = count("played", "btn2Blink");
  // This touch and the move come within 0.27 s of the let-go, so the blink is still pending when
  // the needle drops.
  down(centre(level->needleButton));
  move(centre(level->tearAreas[1]));
  EXPECT_FALSE(level->needles[1]->isVisible());
  EXPECT_EQ(level->runningActionCount(), 1u);  // only the sewing's own callbacks
  EXPECT_EQ(count("played", "thread1Ani"), 1u);
  // Well past the moment the blink was due, so an unchanged count means it was cancelled and not
  // just late.
  seconds(1.0f);
  EXPECT_EQ(count("played", "btn2Blink"), blinks);  // the pending blink never came
  EXPECT_TRUE(level->threads[1]->isVisible());
  seconds(0.7f);
  EXPECT_FALSE(level->threads[1]->isVisible());
  EXPECT_TRUE(level->needleButton->isVisible());
  // 1.0 + 0.7 + 1.4 s make the 3.1 s that sew() waits for one tear.
  seconds(1.4f);
  EXPECT_EQ(level->step(), Level::Step::Needle2);
  EXPECT_EQ(level->stepTimeline->currentAnimation(), "btn2AgainBlink");
}

TEST_F(DressCleaningTest, TheUpperTickWaitsForAGarmentAndThenEndsTheLevel) {
  toUpper();
  EXPECT_EQ(level->step(), Level::Step::Upper);
  EXPECT_FALSE(level->headcap->isVisible());
  EXPECT_TRUE(level->headcap1->isVisible());
  tap(centre(level->upperButton));
  EXPECT_EQ(count("played", "btn4itemsCome"), 1u);
  EXPECT_EQ(count("played", "indi9"), 1u);
  seconds(0.5f);
  tap(centre(level->upperTick));
  // Longer than the popup takes after a tick that counts, so a wrongly accepted tick would show
  // here.
  seconds(1);
  EXPECT_EQ(count("played", "btn4itemsOut"), 0u);
  EXPECT_EQ(popup(), nullptr);

  seen.clear();
  tap(centre(thumb(level->grid2, 0, 2)));
  seconds(0.8f);
  Sprite* upper = level->grid2.setup.targets[0];
  EXPECT_TRUE(upper->isVisible());
  EXPECT_EQ(upper->texturePath(), "upper/item0/2.png");
  // Silent but for the completion: the pick's voice, no arrival voice, nothing stored.
  std::vector<std::string> effects = observed("effect");
  ASSERT_EQ(effects.size(), 2u);
  // The voice may be one of five files. Their numbers have one digit, so comparing the strings
  // orders them like the numbers.
  EXPECT_TRUE(effects[0] >= "sounds/dressingF/0.mp3" && effects[0] <= "sounds/dressingF/4.mp3")
      << effects[0];
  EXPECT_EQ(effects[1], "sounds/completion.mp3");
  EXPECT_TRUE(observed("setting").empty());
  tap(centre(level->upperButton));  // again: the panel comes again, same category
  // This is the second opening of the panel, but the first since the list was cleared.
  EXPECT_EQ(count("played", "btn4itemsCome"), 1u);
  EXPECT_EQ(level->grid2.currentCategory, 0);
  seconds(0.5f);
  tap(centre(level->upperTick));
  EXPECT_EQ(count("played", "btn4itemsOut"), 1u);
  tap(centre(level->upperTick));  // taken once only
  EXPECT_EQ(count("played", "btn4itemsOut"), 1u);
  // The two checks hold the popup to a narrow window: absent after this wait, there 0.2 s later.
  seconds(0.7f);
  EXPECT_EQ(popup(), nullptr);
  seconds(0.2f);
  auto* levelUp = dynamic_cast<LevelUp*>(popup());
  ASSERT_NE(levelUp, nullptr);
  EXPECT_EQ(levelUp->levelNumber, 3);
  EXPECT_EQ(count("effect", "sounds/spa/when-finalized.mp3"), 1u);
}

TEST_F(DressCleaningTest, BothGridsWrapAndKeepTheirOwnPage) {
  toMakeup();
  tap(centre(level->grid.setup.tabs[0]));
  seconds(0.5f);
  struct Case {
    Node* arrow;
    int page;
  };
  auto page = [&](ItemGrid& g, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      tap(centre(c.arrow));
      EXPECT_EQ(g.currentPage, c.page);
      // Item page * 4 is the first on its page, so page 2 must show item 8.
      EXPECT_TRUE(thumb(g, g.currentCategory, c.page * 4)->isVisible());
    }
  };
  ItemGrid& makeup = level->grid;
  // Twelve items make pages 0 to 2: down from 0 wraps to 2, and up from 2 wraps to 0.
  page(makeup, {{makeup.down, 2}, {makeup.up, 0}, {makeup.up, 1}});
  tap(centre(makeup.setup.tabs[3]));  // a new category opens on the same page
  EXPECT_EQ(makeup.currentPage, 1);
  EXPECT_TRUE(thumb(makeup, 3, 5)->isVisible());
  EXPECT_FALSE(thumb(makeup, 0, 5)->isVisible());
  // The steps are played one by one from here, because toUpper() would wait for the intro and open
  // the make-up again.
  tap(centre(level->makeupTick));
  seconds(2.6f);
  finishSoap();
  mendAndIron();
  tap(centre(level->upperButton));
  seconds(0.5f);
  ItemGrid& upper = level->grid2;
  EXPECT_EQ(upper.currentPage, 0);  // the make-up's page is its own
  page(upper, {{upper.up, 1}, {upper.up, 2}, {upper.up, 0}, {upper.down, 2}});
  // Four page turns in the upper garment's grid must leave the make-up's page where it was.
  EXPECT_EQ(makeup.currentPage, 1);
}

}  // namespace
