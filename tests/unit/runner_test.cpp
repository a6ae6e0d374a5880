/*
 * Runs scenario texts through a host::Runner against small scenes built in code, then checks the
 * result, the message, the touches the scene received and the files written. The fixture keeps one
 * running scene, an event log fed by the engine's observer and an optional replay file. Its play()
 * parses a text and builds a new Runner from whatever the fixture's fields hold at that moment, so
 * a test sets its renderer, directory, seed, restart and replay first. Tests that loop over cases
 * call SetUp() again, so each case starts with a new board and log.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/layer.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine_fixture.h"
#include "host/runner.h"
#include "stderr_capture.h"

using namespace engine;

namespace {

// A screen with a button that reports its touches and a node placed off the design area.
class Board : public Layer {
 public:
  std::vector<std::string> touches;
  // The button's position is also where a tap on it lands, so the tests expect "down 200 300". The
  // away sprite at y 1100 counts as visible yet lies outside the design area, and tests rely on
  // both. Only the panel gets an explicit name; scripts reach the sprites as button and away, like
  // their pictures without the extension.
  bool init() override {
    RefPtr<Sprite> made = Sprite::create("button.png");
    button = made.get();
    button->setContentSize({100, 100});
    button->setPosition(200, 300);
    addChild(made);
    RefPtr<Node> panel = Node::create();
    panel->setName("panel");
    addChild(panel);
    RefPtr<Sprite> away = Sprite::create("away.png");
    away->setPosition(320, 1100);
    panel->addChild(away);
    auto l = TouchListener::create();
    l->onBegan = [this](const Touch& t) {
      touches.push_back("down " + std::to_string(int(t.location.x)) + " " +
                        std::to_string(int(t.location.y)));
      // Goes through the observer installed in SetUp() into the event log, where "expect sent
      // touched" can find it.
      observe("sent", "touched");
      return true;
    };
    l->onMoved = [this](const Touch&) { touches.push_back("move"); };
    l->onEnded = [this](const Touch&) { touches.push_back("up"); };
    EventDispatcher::instance().addWithSceneGraphPriority(l.get(), this);
    return true;
  }
  // Not an owner: the sprite stays alive as a child of this layer.
  Sprite* button = nullptr;
};

class RunnerTest : public EngineTest {
 protected:
  // The scene runs one frame before the log exists, so frame counts in the tests start at 1. The
  // observer reads the log field at each call, so it follows the new log when a loop calls SetUp()
  // again.
  void SetUp() override {
    EngineTest::SetUp();
    board = createInit<Board>();
    RefPtr<Scene> scene = Scene::create();
    scene->addChild(board);
    Director::instance().runWithScene(scene.get());
    frames(1);
    log = std::make_unique<host::EventLog>();
    setObserver([this](const Observation& o) {
      log->record(o, Director::instance().frames(), Director::instance().time());
    });
  }
  // The script and the runner stay in fields after the return, so a test can still read
  // runner->message(). A parse error marks the test as failed but does not stop it.
  host::RunResult play(const std::string& text, host::Runner** keep = nullptr) {
    std::string error;
    EXPECT_TRUE(scenario::parse("t.scn", text, script, error)) << error;
    // The replay is handed over only while it is open. Call record() before play() to get a
    // recording; once recorded() has closed the file, later plays write none.
    runner = std::make_unique<host::Runner>(
        script, host::RunnerSetup{renderer.get(), dir, log.get(), nullptr, nullptr, restart,
                                  replay.isOpen() ? &replay : nullptr, seed});
    if (keep) *keep = runner.get();
    return runner->run();
  }
  void record() { ASSERT_TRUE(replay.open(replayPath)) << replay.error(); }
  // What the replay file has received, which closes it.
  std::string recorded() {
    EXPECT_TRUE(replay.close()) << replay.error();
    std::ifstream in(replayPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void TearDown() override {
    replay.close();
    std::remove(replayPath.c_str());
    EngineTest::TearDown();
  }
  // The process id keeps test processes running at the same time from sharing one file.
  std::string replayPath = testing::TempDir() + "runner_replay_" + std::to_string(getpid());
  host::LineFile replay;
  uint64_t seed = 1;
  // Empty means the host cannot restart the game, which the monkey reports as a scenario error
  // when it has no other way back.
  std::function<bool()> restart;
  RefPtr<Board> board;
  std::unique_ptr<host::EventLog> log;
  scenario::Scenario script;
  std::unique_ptr<host::Runner> runner;
  std::unique_ptr<Renderer> renderer;
  std::string dir;
};

// The refute passes right after the expect on the same event, so an event that met one expectation
// no longer counts for the next check. The drag's 3 shows up as three moves between its down and
// its up.
TEST_F(RunnerTest, TapsHitTheCentreOfANodeAndExpectationsPass) {
  EXPECT_EQ(play("wait 0.1\n"
                 "tap button\n"
                 "expect sent touched\n"
                 "refute sent touched\n"
                 "drag 10 10 button 3\n"
                 "expect visible button\n"
                 "expect opacity button 255\n"
                 "expect visible panel/away\n"
                 "expect scene Board\n"),
            host::kPassed)
      << runner->message();
  std::vector<std::string> want = {"down 200 300", "up",   "down 10 10", "move",
                                   "move",         "move", "up"};
  EXPECT_EQ(board->touches, want);
}

// Only the parent is switched off; the away sprite's own flag stays set, so the check has to look
// up the tree.
TEST_F(RunnerTest, HiddenCheckSeesAHiddenParent) {
  board->childByName("panel")->setVisible(false);
  board->button->setOpacity(0);
  EXPECT_EQ(play("expect hidden panel/away\nexpect opacity button 0\n"), host::kPassed);
}

TEST_F(RunnerTest, FailingExpectationNamesFileAndLine) {
  struct Case {
    std::string script, message;
  } cases[] = {
      {"wait 1\n\nexpect sent nothing\n", "t.scn:3: expected sent nothing, got none"},
      {"tap button\n# a comment\nrefute sent touched\n", "t.scn:3: expected no sent touched"},
      {"expect hidden panel/away\n", "t.scn:1: expected panel/away hidden, got visible"},
      {"expect scene Other\n", "t.scn:1: expected scene Other, got Board"},
  };
  for (auto& c : cases) {
    SetUp();
    EXPECT_EQ(play(c.script), host::kFailed) << c.script;
    EXPECT_EQ(runner->message().substr(0, c.message.size()), c.message);
  }
}

// A command that cannot be carried out gives kScenarioError, unlike an unmet expectation, which
// gives kFailed. The control byte in the third script must come out as the visible text \x7f. The
// board must have seen no touch at all.
TEST_F(RunnerTest, TouchesThatAPlayerCannotMakeAreScenarioErrors) {
  struct Case {
    std::string script, message;
  } cases[] = {
      {"wait 0.1\ntap panel/away\n", "t.scn:2: panel/away is outside the design area"},
      {"tap nowhere\n", "t.scn:1: no node nowhere in the running scene"},
      {"tap no\x7fwhere\n", "t.scn:1: no node no\\x7fwhere in the running scene"},
      {"release 3\n", "t.scn:1: finger 3 is not down"},
  };
  for (auto& c : cases) {
    SetUp();
    EXPECT_EQ(play(c.script), host::kScenarioError) << c.script;
    EXPECT_EQ(runner->message().substr(0, c.message.size()), c.message);
    EXPECT_TRUE(board->touches.empty());
  }
}

// One second is 30 frames here, so 0.05 s is one and a half. Rounding each wait up would give 2 +
// 2 + 27 = 31 frames and rounding down 29; only carrying the remainder gives 30.
TEST_F(RunnerTest, WaitsAddUpWithoutDrift) {
  play("wait 0.05\nwait 0.05\nwait 0.9\n");
  EXPECT_EQ(Director::instance().frames(), 31u);  // the fixture's first frame and 30 more
}

TEST_F(RunnerTest, ShotWritesAPngOfTheScreenSize) {
  dir = (std::filesystem::temp_directory_path() / "atelier-runner-shot").string();
  // Clears leftovers, so a picture from an earlier run cannot satisfy the test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  renderer = Renderer::createSoftware(320, 200);
  Director::instance().setFrameSize(320, 200);
  ASSERT_EQ(play("wait 0.1\nshot first.png\n"), host::kPassed) << runner->message();
  SDL_Surface* png = IMG_Load((dir + "/first.png").c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 320);
  EXPECT_EQ(png->h, 200);
  SDL_FreeSurface(png);
  // The Director is shared by the whole process, so the size must go back for the tests that
  // follow.
  Director::instance().setFrameSize(640, 960);
  std::filesystem::remove_all(dir);
}

// --- the monkey ---

// What a monkey run records replays exactly what it did, and a seed always plays the same.
TEST_F(RunnerTest, MonkeyRecordsAScenarioThatReplaysItsTouches) {
  record();
  testing::internal::CaptureStdout();
  ASSERT_EQ(play("monkey 300\n"), host::kPassed) << runner->message();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("soak: screen Board: 300 gestures"),
            std::string::npos);
  std::string lines = recorded();
  // Copied because SetUp() below replaces the board.
  std::vector<std::string> touched = board->touches;
  EXPECT_GT(std::count(touched.begin(), touched.end(), "up"), 30);
  EXPECT_NE(lines.find("\nrub "), std::string::npos);
  EXPECT_NE(lines.find(" 1\n"), std::string::npos);  // the second finger

  SetUp();
  ASSERT_EQ(play(lines), host::kPassed) << runner->message();
  EXPECT_EQ(board->touches, touched);

  // Seed 1 is the fixture's default and so the one used above: it must give the same text again,
  // and seed 2 a different one.
  for (uint64_t s : {1, 2}) {
    SetUp();
    seed = s;
    record();
    testing::internal::CaptureStdout();
    play("monkey 300\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(recorded() == lines, s == 1) << "seed " << s;
  }
}

// A full disk under the event log or the replay ends the run at the command that wrote, with
// one message naming the file: a record with a hole in it would pass for the whole run. The
// monkey, which would otherwise try its ways back, stops too and says nothing more.
TEST_F(RunnerTest, AFailedWriteEndsTheRunWithOneMessage) {
  struct Case {
    const char* output;
    const char* script;
  };
  // Opening /dev/full succeeds on Linux, but each write to it fails for lack of space. "expect
  // sent never" would end in kFailed if it were reached, so kScenarioError shows that the run
  // stopped at the tap.
  const Case cases[] = {
      {"--events", "tap button\nexpect sent never\n"},
      {"--monkey-log", "tap button\nexpect sent never\n"},
      {"--events", "monkey 50\n"},
      {"--monkey-log", "monkey 50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.script);
    SetUp();
    bool events = std::string(c.output) == "--events";
    if (events) {
      ASSERT_TRUE(log->writeTo("/dev/full"));
    } else {
      ASSERT_TRUE(replay.open("/dev/full"));
    }
    StderrCapture err;
    testing::internal::CaptureStdout();
    EXPECT_EQ(play(c.script), host::kScenarioError);
    testing::internal::GetCapturedStdout();
    std::string want =
        "atelier: " + std::string(c.output) + ": cannot write /dev/full: No space left on device";
    EXPECT_EQ(runner->message(), want);
    EXPECT_EQ(err.text(), want + "\n");
    // The tap's first frame wrote; nothing after it ran.
    EXPECT_LE(board->touches.size(), 2u);
    // Left open, the replay would be passed to the next case's runner as well, since play() checks
    // isOpen().
    replay.close();
  }
}

// Two screens: the door's button leads to the hall, whose "return" leads back.
class Door : public Layer {
 public:
  bool init() override {
    return addButton("button.png", [] { return makeHall(); });
  }
  // Defined further down, after Hall: building a Hall needs the complete class, and Hall itself
  // derives from Door.
  static RefPtr<Scene> makeHall();
  static RefPtr<Scene> makeDoor();

 protected:
  // The picture decides the name a route line can use, and next builds the scene to switch to. A
  // touch changes the scene only inside the button's 160 by 160 box around the middle of the
  // screen.
  bool addButton(const char* picture, std::function<RefPtr<Scene>()> next) {
    RefPtr<Sprite> button = Sprite::create(picture);
    button->setContentSize({160, 160});
    button->setPosition(320, 480);
    addChild(button);
    auto l = TouchListener::create();
    l->onBegan = [button = button.get(), next](const Touch& t) {
      if (button->boundingBox().contains(t.location))
        Director::instance().replaceScene(next().get());
      return true;
    };
    EventDispatcher::instance().addWithSceneGraphPriority(l.get(), this);
    return true;
  }
};
class Hall : public Door {
 public:
  // Does not call Door's init(), so the hall has only the button that leads back.
  bool init() override {
    return addButton("return.png", [] { return makeDoor(); });
  }
};
// A screen with only a backdrop on it, as a squeeze for an impossible banner leaves one.
class Blank : public Layer {
 public:
  // The anchor at 0, 0 stretches the backdrop from the origin over the whole design area. No
  // listener is added.
  bool init() override {
    RefPtr<Sprite> backdrop = Sprite::create("bg.png");
    backdrop->setContentSize({640, 960});
    backdrop->setAnchor({0, 0});
    addChild(backdrop);
    return true;
  }
};
RefPtr<Scene> makeBlank() {
  RefPtr<Scene> scene = Scene::create();
  scene->addChild(createInit<Blank>());
  return scene;
}

RefPtr<Scene> Door::makeHall() {
  RefPtr<Scene> scene = Scene::create();
  scene->addChild(createInit<Hall>());
  return scene;
}
RefPtr<Scene> Door::makeDoor() {
  RefPtr<Scene> scene = Scene::create();
  scene->addChild(createInit<Door>());
  return scene;
}

// The first case has no restart, so only taps on the routed button can bring the door back. The
// next two leave out the route and differ only in whether a restart is offered.
TEST_F(RunnerTest, MonkeyBringsTheGameBackToItsScreen) {
  struct Case {
    const char* name;
    std::function<RefPtr<Scene>()> screen;
    const char* script;
    bool restarts;
    host::RunResult result;
    const char* said;  // on stdout, or in the message of a failed run
  } cases[] = {
      {"by the tap of a route line", Door::makeDoor, "route return\nmonkey 200\n", false,
       host::kPassed, "times by a tap, 0 by its route, 0 by a restart"},
      {"by a restart", Door::makeDoor, "monkey 200\n", true, host::kPassed,
       "0 times by a tap, 0 by its route"},
      {"not at all", Door::makeDoor, "monkey 200\n", false, host::kScenarioError,
       "t.scn:1: this host cannot restart the game"},
      // The screen is still there but shows nothing to touch: a restart brings it back afresh.
      {"from nothing to touch", makeBlank, "monkey 200\n", true, host::kPassed,
       "0 times by a tap, 0 by its route"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Replaces the board scene that SetUp() started.
    Director::instance().runWithScene(c.screen().get());
    frames(1);
    restart = nullptr;
    if (c.restarts) {
      // Refers to the case by reference, which holds because the array outlives the run. The reset
      // comes first, so the screen starts from a fresh Director.
      restart = [this, &c] {
        Director::instance().reset();
        Director::instance().runWithScene(c.screen().get());
        frames(1);
        return true;
      };
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(play(c.script), c.result);
    std::string out = testing::internal::GetCapturedStdout() + runner->message();
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    if (c.result == host::kPassed) {
      EXPECT_NE(out.find(": 200 gestures"), std::string::npos) << out;
      // All three counts at zero would mean the monkey never had to be brought back, and the case
      // would prove nothing. The leading space keeps a count such as 10 from matching.
      EXPECT_EQ(out.find(" 0 times by a tap, 0 by its route, 0 by a restart"), std::string::npos);
    }
  }
}

}  // namespace
