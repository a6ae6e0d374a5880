/*
 * Plays keyframe timelines, written as JSON text, on a small running node tree and checks what
 * they do to its nodes. A test usually has the fixture write its text to a temporary content root,
 * load it and run it as an action on the stage, then calls play or gotoFrameAndPause. Time moves
 * only when a test updates the shared Scheduler, so each frame number can be worked out: seconds
 * times fps, added to the animation's first frame. Log lines and observations are collected on the
 * side, to check what is reported and how often.
 */
#include "engine/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/ease.h"
#include "engine/observer.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "tests/unit/temp_content.h"

using namespace engine;

namespace {

// No position key in these tests holds this value, so a node still standing there shows that the
// timeline did not write to it.
constexpr Vec2 kUntouched{-7, -7};

// A running tree "stage" > {Grid, Box > Pic (sprite)}; the timeline runs on the stage. Files use
// 10 fps so that ticks of 0.25 s advance an exact 2.5 frames.
class TimelineTest : public ::testing::Test {
 protected:
  // The names given to addChild are the ones by which tracks look up their nodes. The observer
  // comes last, so only what a test itself causes is recorded.
  void SetUp() override {
    stage_ = Node::create();
    stage_->setName("stage");
    grid_ = Node::create();
    stage_->addChild(grid_, 0, "Grid");
    box_ = Node::create();
    stage_->addChild(box_, 0, "Box");
    pic_ = Sprite::create();
    box_->addChild(pic_, 0, "Pic");
    grid_->setPosition(kUntouched);
    stage_->onEnter();
    setObserver([this](const Observation& o) { observed_.push_back(o); });
  }
  // The observer is removed first because its lambda holds a pointer to this fixture, which is
  // about to be destroyed.
  void TearDown() override {
    setObserver(nullptr);
    stage_->onExit();
  }

  // Each call overwrites the same file and loads it anew. A failed load is a non-fatal failure,
  // since GoogleTest's fatal assertions cannot be used in a function that returns a value; callers
  // must therefore check for null themselves.
  RefPtr<Timeline> load(const std::string& json) {
    content_.write("t.csb", json);
    RefPtr<Timeline> t = loadTimeline("t.csb");
    EXPECT_TRUE(t) << json;
    return t;
  }
  // Starts the timeline on the stage, but no animation is chosen yet: nodes stay as they are until
  // play or gotoFrameAndPause. Returns null without running anything if the load failed.
  RefPtr<Timeline> run(const std::string& json) {
    RefPtr<Timeline> t = load(json);
    if (t) stage_->runAction(t);
    return t;
  }
  // Makes separate updates, as a game loop would. tick(3) is three steps of 0.25 s, not one of
  // 0.75 s.
  void tick(int times = 1, float seconds = 0.25f) {
    for (int i = 0; i < times; ++i)
      Scheduler::instance().update(seconds);
  }

  TempContent content_;
  RefPtr<Node> stage_, grid_, box_;
  RefPtr<Sprite> pic_;
  std::vector<Observation> observed_;
};

// Grid moves 0 -> 100 in x over frames 10..20 when played as "spin".
const char* kSpin = R"({ "fps": 10, "animations": { "spin": [10, 20] }, "tracks": [
    { "node": "Grid", "property": "position",
      "keys": [[10, [0, 0]], [20, [100, 0], "linear"]] } ] })";

TEST_F(TimelineTest, HoldsTheLastKeyAndTweensOnlyTowardAKeyThatNamesATween) {
  // The keys of the first track are out of order on purpose: they must be played by frame number.
  // The last track asks for a texture on Grid, which is a plain node and not a sprite, and must do
  // no harm.
  RefPtr<Timeline> t = run(R"({ "tracks": [
      { "node": "Grid", "property": "position",
        "keys": [[30, [50, 50]], [10, [0, 0], "cubicInOut"], [20, [100, 0], "linear"]] },
      { "node": "Box", "property": "visible", "keys": [[10, false], [20, true, "linear"]] },
      { "node": "Pic", "property": "texture", "keys": [[10, "a.png"], [20, "b.png", "linear"]] },
      { "node": "Grid", "property": "texture", "keys": [[0, "c.png"]] } ] })");
  ASSERT_TRUE(t);
  struct Row {
    int frame;
    Vec2 grid;
    bool boxVisible;
    const char* picture;
  } rows[] = {
      {5, kUntouched, true, ""},  // before the first keys nothing happens
      {10, {0, 0}, false, "a.png"},
      {15, {50, 0}, false, "a.png"},  // linear toward 20; flags and pictures never tween
      {20, {100, 0}, true, "b.png"},
      {25, {100, 0}, true, "b.png"},  // the key at 30 names no tween: held
      {30, {50, 50}, true, "b.png"},
      {99, {50, 50}, true, "b.png"},
  };
  // The rows build on each other for Box and Pic, which are not reset: the first row sees their
  // initial state only because it comes first.
  for (const Row& r : rows) {
    // Moved away before each jump, so the position checked below must have been written by that
    // jump and not left over from the row before.
    grid_->setPosition(kUntouched);
    t->gotoFrameAndPause(r.frame);
    EXPECT_EQ(grid_->position(), r.grid) << "frame " << r.frame;
    EXPECT_EQ(box_->isVisible(), r.boxVisible) << "frame " << r.frame;
    EXPECT_EQ(pic_->texturePath(), r.picture) << "frame " << r.frame;
  }
}

TEST_F(TimelineTest, TweensFollowTheirEaseAtFractionalFrames) {
  struct Case {
    const char* tween;
    std::function<float(float)> ease;
    size_t logLines;
  } cases[] = {
      {"linear", [](float t) { return t; }, 0}, {"cubicInOut", easeCubicInOut, 0},
      {"backInOut", easeBackInOut, 0},          {"bounceIn", easeBounceIn, 0},
      {"wobble", [](float t) { return t; }, 1},  // unknown: linear, logged once for two uses
  };
  for (const Case& c : cases) {
    content_.lines.clear();
    // The tween's name in quotes, ready to be spliced into both tracks of the text below.
    std::string tw = std::string("\"") + c.tween + "\"";
    RefPtr<Timeline> t = run(R"({ "fps": 10, "animations": { "go": [0, 10] }, "tracks": [
        { "node": "Grid", "property": "position", "keys": [[0, [0, 0]], [10, [100, 200], )" +
                             tw + R"(]] },
        { "node": "Grid", "property": "rotation", "keys": [[0, 0], [10, 90, )" +
                             tw + R"(]] } ] })");
    ASSERT_TRUE(t);
    t->play("go", false);
    tick();  // frame 2.5
    // One tick covers 2.5 of the 10 frames, a quarter of the way. With "linear" that gives x 25, y
    // 50 and a rotation of 22.5; the other tweens bend the same 0.25 through their ease function
    // first.
    float e = c.ease(0.25f);
    EXPECT_NEAR(grid_->position().x, 100 * e, 1e-3) << c.tween;
    EXPECT_NEAR(grid_->position().y, 200 * e, 1e-3) << c.tween;
    EXPECT_NEAR(grid_->rotation(), 90 * e, 1e-3) << c.tween;
    ASSERT_EQ(content_.lines.size(), c.logLines) << c.tween;
    if (c.logLines) {
      EXPECT_NE(content_.lines[0].find("wobble"), std::string::npos);
    }
    // Stops this timeline so that it does not go on writing to Grid beside the one of the next
    // case.
    stage_->stopAction(t.get());
  }
}

TEST_F(TimelineTest, PlayAppliesTheFirstFrameAtOnceFromTracksAnywhereOnTheAxis) {
  RefPtr<Timeline> t = run(R"({ "animations": { "intro": [0, 10], "blink": [40, 70] },
      "tracks": [ { "node": "Grid", "property": "position",
                    "keys": [[0, [1, 1]], [40, [4, 4]], [70, [7, 7], "linear"]] },
                  { "node": "Box", "property": "scale", "keys": [[5, 2]] } ] })");
  ASSERT_TRUE(t);
  // No tick follows, so the values checked below must come from play itself. The key of Box at
  // frame 5 lies outside "blink" (40..70) but still counts, as the last key before frame 40.
  t->play("blink", false);
  EXPECT_EQ(grid_->position(), (Vec2{4, 4}));
  EXPECT_EQ(box_->scaleX(), 2);
  EXPECT_EQ(t->currentFrame(), 40);
  EXPECT_EQ(t->currentAnimation(), "blink");
  EXPECT_TRUE(t->isPlaying());
}

TEST_F(TimelineTest, LoopWrapsToItsFirstFrameKeepingTheLeftoverTime) {
  RefPtr<Timeline> t = run(kSpin);
  ASSERT_TRUE(t);
  t->play("spin", true);
  // From frame 10 the tick leads to 22.5, which is 2.5 past the end at 20. The loop carries that
  // over to 12.5, a quarter of the way, hence x 25. Dropping the leftover would show frame 10 and
  // x 0.
  tick(1, 1.25f);  // 12.5 frames into a 10-frame loop
  EXPECT_FLOAT_EQ(t->currentFrame(), 12.5f);
  EXPECT_FLOAT_EQ(grid_->position().x, 25);
  EXPECT_TRUE(t->isPlaying());
}

TEST_F(TimelineTest, FinishedAnimationStaysOnItsLastFrame) {
  RefPtr<Timeline> t = run(kSpin);
  ASSERT_TRUE(t);
  t->play("spin", false);
  // Five ticks are 12.5 frames, more than the 10 that the animation has, so the timeline must stop
  // at 20 and not run past it.
  tick(5);
  EXPECT_EQ(t->currentFrame(), 20);
  EXPECT_EQ(grid_->position().x, 100);
  EXPECT_FALSE(t->isPlaying());
  grid_->setPosition(kUntouched);
  // Resuming has no effect after the end. The node was just moved by hand, and the four ticks must
  // leave it there.
  t->resume();
  tick(4);
  EXPECT_EQ(t->currentFrame(), 20);
  EXPECT_EQ(grid_->position(), kUntouched) << "a finished animation no longer applies";
  EXPECT_EQ(stage_->runningActionCount(), 1u) << "the timeline itself never finishes";
  t->play("spin", false);
  EXPECT_EQ(grid_->position().x, 0) << "and can be played again";
}

TEST_F(TimelineTest, PauseResumeAndGotoFrameAndPause) {
  RefPtr<Timeline> t = run(kSpin);
  ASSERT_TRUE(t);
  t->play("spin", true);
  tick();
  t->pause();
  // Time spent paused is not made up later: the frame stays at 12.5, and the single tick after
  // resume leads to 15, where x is 50.
  tick(3);
  EXPECT_FALSE(t->isPlaying());
  EXPECT_FLOAT_EQ(t->currentFrame(), 12.5f);
  t->resume();
  tick();
  EXPECT_FLOAT_EQ(grid_->position().x, 50);

  // Jumping to a frame also gives up the current animation, so the name becomes empty and a later
  // resume finds nothing to continue. Frame 18 is 8 of 10 frames along, hence x 80.
  t->gotoFrameAndPause(18);
  EXPECT_FLOAT_EQ(grid_->position().x, 80);
  EXPECT_FALSE(t->isPlaying());
  EXPECT_EQ(t->currentAnimation(), "");
  t->resume();
  tick(3);
  EXPECT_EQ(t->currentFrame(), 18);
}

TEST_F(TimelineTest, PlayReportsKnownNamesAndLogsUnknownOnesOnce) {
  RefPtr<Timeline> t = run(kSpin);
  ASSERT_TRUE(t);
  t->play("spin", true);
  // Playing the same animation again starts it over from frame 10 and is reported a second time,
  // which makes two observations.
  t->play("spin", false);
  tick();
  // An unknown name changes nothing: "spin" keeps playing at 12.5, where the one tick had brought
  // it, and nothing is observed. The three calls give two log lines, one for each different name.
  t->play("nope", false);
  t->play("nope", true);
  t->play("other", false);
  ASSERT_EQ(observed_.size(), 2u);
  for (const Observation& o : observed_) {
    EXPECT_EQ(o.kind, "played");
    EXPECT_EQ(o.name, "spin");
  }
  ASSERT_EQ(content_.lines.size(), 2u);
  EXPECT_NE(content_.lines[0].find("\"nope\""), std::string::npos) << content_.lines[0];
  EXPECT_NE(content_.lines[0].find("t.csb"), std::string::npos) << content_.lines[0];
  EXPECT_NE(content_.lines[1].find("\"other\""), std::string::npos) << content_.lines[1];
  EXPECT_EQ(t->currentAnimation(), "spin");
  EXPECT_TRUE(t->isPlaying());
  EXPECT_FLOAT_EQ(t->currentFrame(), 12.5f);
}

TEST_F(TimelineTest, CallsBeforeStartTakeEffectWhenItRuns) {
  RefPtr<Timeline> playing = load(kSpin);
  ASSERT_TRUE(playing);
  playing->play("spin", false);
  // The timeline has no target yet, so play can only be remembered. The first frame is applied
  // when runAction gives it one, without waiting for a tick.
  EXPECT_EQ(grid_->position(), kUntouched);
  stage_->runAction(playing);
  EXPECT_EQ(grid_->position().x, 0);
  tick();
  EXPECT_FLOAT_EQ(grid_->position().x, 25);
  stage_->stopAllActions();

  RefPtr<Timeline> paused = load(kSpin);
  ASSERT_TRUE(paused);
  // A jump is remembered in the same way as play: once run, the timeline shows frame 15, halfway,
  // and stays paused.
  paused->gotoFrameAndPause(15);
  stage_->runAction(paused);
  EXPECT_FLOAT_EQ(grid_->position().x, 50);
  EXPECT_FALSE(paused->isPlaying());
}

TEST_F(TimelineTest, TracksFindTheShallowestNodeOrTheTargetItself) {
  // This twin sits one level deeper and is reached first by a search that goes down into Box
  // before looking at the stage's other children. It must still lose to the one directly under the
  // stage.
  RefPtr<Node> deepTwin = Node::create();
  box_->addChild(deepTwin, 0, "Twin");
  RefPtr<Node> twin = Node::create();
  stage_->addChild(twin, 0, "Twin");
  // A track without a "node" applies to the timeline's target, as does one that gives the target's
  // own name. The track for "Nobody" finds no node and must not keep the others from working.
  RefPtr<Timeline> t = run(R"({ "tracks": [
      { "property": "rotation", "keys": [[0, 45]] },
      { "node": "stage", "property": "opacity", "keys": [[0, 9]] },
      { "node": "Twin", "property": "scale", "keys": [[0, [2, 3]]] },
      { "node": "Pic", "property": "visible", "keys": [[0, false]] },
      { "node": "Nobody", "property": "position", "keys": [[0, [1, 1]]] } ] })");
  ASSERT_TRUE(t);
  t->gotoFrameAndPause(0);
  EXPECT_EQ(stage_->rotation(), 45);
  EXPECT_EQ(stage_->opacity(), 9);
  EXPECT_EQ(twin->scaleX(), 2);
  EXPECT_EQ(twin->scaleY(), 3);
  EXPECT_EQ(deepTwin->scaleX(), 1);
  EXPECT_FALSE(pic_->isVisible());
}

TEST_F(TimelineTest, RemovedTrackNodeIsLetGoAndANewOneFound) {
  RefPtr<Timeline> t = run(kSpin);
  ASSERT_TRUE(t);
  t->play("spin", true);
  tick();
  // Holds the removed node for the test alone, so that a reference count of 1 further down means
  // the timeline has let go of it.
  RefPtr<Node> old = grid_;
  grid_->removeFromParent();
  grid_ = nullptr;
  old->setPosition(kUntouched);
  // Time goes on while no node is called "Grid": this tick leads to frame 15, the one after the
  // new node is added to 17.5. That is why the new node appears at x 75 and not at the start.
  tick();
  EXPECT_EQ(old->position(), kUntouched);
  EXPECT_EQ(old->referenceCount(), 1) << "the timeline must not keep a removed node";

  RefPtr<Node> fresh = Node::create();
  stage_->addChild(fresh, 0, "Grid");
  tick();
  EXPECT_FLOAT_EQ(fresh->position().x, 75);
}

TEST_F(TimelineTest, BadFilesGiveNullAndOneLogLine) {
  // Each text breaks one rule, and the log line must say where. Tracks and keys are counted from
  // 0, the frames of an animation must be whole numbers in rising order, and a value must have the
  // type of its property: 1 is no flag.
  struct Case {
    const char* text;  // null: the file does not exist
    const char* mentions;
  } cases[] = {
      {nullptr, "not found"},
      {R"({ "fps": )", "malformed"},
      {R"({ "fps": 0 })", "\"fps\""},
      {R"({ "animations": { "a": [5, 2] } })", "animation \"a\""},
      {R"({ "animations": { "a": [0.5, 2] } })", "animation \"a\""},
      {R"({ "animations": [] })", "\"animations\""},
      {R"({ "tracks": {} })", "\"tracks\""},
      {R"({ "tracks": [ 1 ] })", "track 0"},
      {R"({ "tracks": [ { "node": "G", "property": "size", "keys": [] } ] })", "\"property\""},
      {R"({ "tracks": [ { "node": "G", "property": "position", "keys": [[0, 5]] } ] })",
       "key 0: the value"},
      {R"({ "tracks": [ { "node": "G", "property": "visible", "keys": [[0, 1]] } ] })",
       "key 0: the value"},
      {R"({ "tracks": [ { "node": "G", "property": "opacity", "keys": [[0]] } ] })", "key 0"},
      {R"({ "tracks": [ { "property": "opacity", "keys": [[0, 1, 2]] } ] })", "tween"},
  };
  for (const Case& c : cases) {
    // A fresh content root for each case also makes the engine forget what it has logged once, so
    // the same file name can be reported again and the line count starts at zero.
    TempContent content;
    if (c.text) content.write("bad.csb", c.text);
    EXPECT_FALSE(loadTimeline("bad.csb")) << (c.text ? c.text : "(missing)");
    ASSERT_EQ(content.lines.size(), 1u) << (c.text ? c.text : "(missing)");
    EXPECT_NE(content.lines[0].find("bad.csb"), std::string::npos) << content.lines[0];
    EXPECT_NE(content.lines[0].find(c.mentions), std::string::npos)
        << content.lines[0] << "\n  should mention " << c.mentions;
  }
}

TEST_F(TimelineTest, FileWithoutAnimationsGivesAnEmptyTimeline) {
  RefPtr<Timeline> t = run(R"({ "root": { "name": "x" } })");
  ASSERT_TRUE(t);
  // A file that gives no "fps" runs at 60. One without animations or tracks is valid, and the
  // calls below must all pass without moving a node or reporting an animation as played.
  EXPECT_EQ(t->fps(), 60);
  EXPECT_FALSE(t->hasAnimation("spin"));
  t->play("spin", true);
  t->gotoFrameAndPause(3);
  t->resume();
  tick();
  EXPECT_FALSE(t->isPlaying());
  EXPECT_EQ(grid_->position(), kUntouched);
  EXPECT_TRUE(observed_.empty());
}

}  // namespace
