/*
 * Drives the director frame by frame through scene changes, loop stops, coordinate mapping and
 * exit. Each test scene holds a layer that writes its lifecycle calls into a journal with the
 * frame number, so a whole transition can be compared as a list of lines. The timing rests on
 * steps of 1/30 s: a fade that starts on frame n ends on frame n + 15. The director starts each
 * test at frame 0, which is why exact frame numbers can be expected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/actions.h"
#include "engine/layer.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// A screen that records what happens to it, and whether it still exists.
struct Journal {
  std::vector<std::string> lines;
};

// Writes lines such as "A enter @1" to the journal if one is set, and clears the flag behind alive
// on destruction. Both pointers are borrowed and must outlive the layer.
class RecordingLayer : public Layer {
 public:
  Journal* journal = nullptr;
  std::string tag;
  bool* alive = nullptr;
  ~RecordingLayer() override {
    if (alive) *alive = false;
  }
  void onEnter() override {
    Layer::onEnter();
    note("enter");
  }
  void onEnterTransitionDidFinish() override {
    Layer::onEnterTransitionDidFinish();
    note("ready");
  }
  void onExit() override {
    // Noted before the base class runs, while the entering calls are noted after it.
    note("exit");
    Layer::onExit();
  }
  void note(const std::string& what) {
    if (journal)
      journal->lines.push_back(tag + " " + what + " @" +
                               std::to_string(Director::instance().frames()));
  }
};

// Makes a scene with one recording layer. Callers often pass the result's get() straight to the
// director and let the RefPtr go, so from then on the director's own reference keeps the scene
// alive.
RefPtr<Scene> screen(const std::string& tag, Journal& j, bool* alive = nullptr) {
  RefPtr<Scene> s = Scene::create();
  RefPtr<RecordingLayer> l = createInit<RecordingLayer>();
  l->journal = &j;
  l->tag = tag;
  l->alive = alive;
  s->addChild(l);
  return s;
}

class DirectorTest : public EngineTest {
 protected:
  Journal j;  // outlives the scenes that the fixture's reset tears down
};

TEST_F(DirectorTest, FadeEntersAtItsStartFinishesAfterHalfASecondAndReleasesTheOldScene) {
  bool oldAlive = true;
  Director::instance().runWithScene(screen("A", j, &oldAlive).get());
  frames(1);
  Director::instance().replaceScene(screen("B", j).get());
  frames(1);  // frame 2: the fade starts
  EXPECT_TRUE(Director::instance().isFading());
  frames(14);
  // Frame 16, still inside the fade: the old scene has to live on because it is not told to exit
  // before frame 17.
  EXPECT_TRUE(oldAlive);
  frames(1);  // frame 17: 15 frames = 0.5 s later
  EXPECT_FALSE(Director::instance().isFading());
  EXPECT_FALSE(oldAlive);
  std::vector<std::string> want = {"A enter @1", "A ready @1", "B enter @2", "A exit @17",
                                   "B ready @17"};
  EXPECT_EQ(j.lines, want);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, "scene");
  EXPECT_EQ(seen[1].name, "RecordingLayer");
}

TEST_F(DirectorTest, FadeGoesToBlackAndBackShowingTheOldSceneThenTheNew) {
  // Holding both scenes here keeps the old one from being freed at the end of the fade, so the
  // pointer comparisons below stay valid.
  RefPtr<Scene> a = screen("A", j), b = screen("B", j);
  Director::instance().runWithScene(a.get());
  frames(1);
  Director::instance().replaceScene(b.get());
  // Frame by frame: darker while the old scene shows, lighter once the new one does.
  std::vector<int> rising, falling;
  for (int f = 0; f < 16; ++f) {
    frames(1);
    Scene* shown = Director::instance().shownScene();
    (shown == a.get() ? rising : falling).push_back(Director::instance().fadeOpacity());
    EXPECT_TRUE(shown == a.get() || shown == b.get());
  }
  // The 16 frames split evenly: the old scene shows at 0 to 7 steps into the fade and the new one
  // at 8 to 15, as the middle of 15 steps lies at 7.5.
  ASSERT_EQ(rising.size(), 8u);
  EXPECT_EQ(rising.front(), 0);
  EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
  // At step 7 an even ramp has covered 7 / 7.5 of the way to 255, about 238, so it need not reach
  // full black on a frame.
  EXPECT_GT(rising.back(), 230);
  // Read backwards, so this checks that the opacity never rises in the second half.
  EXPECT_TRUE(std::is_sorted(falling.rbegin(), falling.rend()));
  EXPECT_EQ(falling.back(), 0);
  EXPECT_EQ(Director::instance().shownScene(), b.get());
}

TEST_F(DirectorTest, TheLastReplaceWins) {
  bool bAlive = true;
  Director::instance().runWithScene(screen("A", j).get());
  frames(1);
  Director::instance().replaceScene(screen("B", j, &bAlive).get());
  frames(5);
  Director::instance().replaceScene(screen("C", j).get());
  frames(1);  // frame 7: C's own fade starts, B is dropped
  EXPECT_FALSE(bAlive);
  frames(15);
  EXPECT_EQ(Director::instance().runningScene()->screenName(), "RecordingLayer");
  // B entered but never became ready, so it gets an exit and no "ready". A stays until C's fade
  // ends at 7 + 15 = 22.
  std::vector<std::string> want = {"A enter @1", "A ready @1", "B enter @2", "B exit @7",
                                   "C enter @7", "A exit @22", "C ready @22"};
  EXPECT_EQ(j.lines, want);
  // Two replaces in the same frame: only the second scene ever enters.
  j.lines.clear();
  Director::instance().replaceScene(screen("D", j).get());
  Director::instance().replaceScene(screen("E", j).get());
  frames(16);
  // The fade starts on frame 23 and ends on 23 + 15 = 38. D leaves no line, as it was replaced
  // before a frame ran.
  std::vector<std::string> two = {"E enter @23", "C exit @38", "E ready @38"};
  EXPECT_EQ(j.lines, two);
}

// The callback replaces the scene and then stops the very sequence that is calling it, so the
// action must survive its own removal until it returns.
TEST_F(DirectorTest, CallbackReplacingTheSceneWhileActionsRun) {
  bool aAlive = true;
  RefPtr<Scene> a = screen("A", j, &aAlive);
  Director::instance().runWithScene(a.get());
  Node* layer = a->children()[0].get();
  // Drops the test's reference, so A dies when the director lets go. The plain layer pointer is
  // good only until then.
  a = nullptr;
  int later = 0;
  layer->runAction(sequence({delay(0.1f), call([&] {
                               Director::instance().replaceScene(screen("B", j).get());
                               layer->stopAllActions();
                             })}));
  layer->schedule([&](float) { ++later; }, "tick");
  frames(40);
  EXPECT_FALSE(aAlive);
  EXPECT_GT(later, 0);
  // Compares without the frame number, which depends on when the 0.1 s delay runs out.
  EXPECT_EQ(j.lines.back().substr(0, 7), "B ready");
}

TEST_F(DirectorTest, StoppedLoopRunsNoFrameUntilStartedAgain) {
  Director::instance().runWithScene(screen("A", j).get());
  frames(1);
  int ticks = 0;
  Director::instance().runningScene()->schedule([&](float) { ++ticks; }, "t");
  Director::instance().stopAnimation();
  frames(10);
  EXPECT_EQ(ticks, 0);
  Director::instance().startAnimation();
  frames(10);
  // Ten ticks for ten frames: the time spent stopped is not made up afterwards.
  EXPECT_EQ(ticks, 10);
}

// Window pixels count down from the top left, design units count up from the bottom left, and the
// two axes scale separately. In a 1280 x 720 window the design point (123, 456) lies at x = 123 *
// 2 = 246 and y = 720 - 456 * 0.75 = 378.
TEST_F(DirectorTest, ExactFitMapsTheWindowCornersOntoTheDesignArea) {
  struct Case {
    int w, h;
  } sizes[] = {{480, 720}, {1280, 720}, {800, 800}, {640, 960}, {1080, 2400}};
  for (auto s : sizes) {
    Director::instance().setFrameSize(s.w, s.h);
    Vec2 bottomLeft = Director::instance().pixelToDesign({0, float(s.h)});
    Vec2 topRight = Director::instance().pixelToDesign({float(s.w), 0});
    EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
    EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
    EXPECT_NEAR(topRight.x, 640, 1e-3) << s.w << "x" << s.h;
    EXPECT_NEAR(topRight.y, 960, 1e-3) << s.w << "x" << s.h;
    Vec2 back = Director::instance().designToPixel({123, 456});
    Vec2 again = Director::instance().pixelToDesign(back);
    EXPECT_NEAR(again.x, 123, 1e-3);
    EXPECT_NEAR(again.y, 456, 1e-3);
  }
  Director::instance().setFrameSize(640, 960);
}

TEST_F(DirectorTest, EndReportsTheExitAndStopsFrames) {
  Director::instance().runWithScene(screen("A", j).get());
  frames(1);
  Director::instance().end(0);
  unsigned long n = Director::instance().frames();
  frames(5);
  // The counter keeps its value after the end, and further calls to the main loop do not advance
  // it.
  EXPECT_EQ(Director::instance().frames(), n);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().kind, "exit");
  EXPECT_EQ(seen.back().name, "0");
}

}  // namespace
