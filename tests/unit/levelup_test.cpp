#include <gtest/gtest.h>

#include "front_fixture.h"
#include "game/scenes/front/LevelUp.h"

using namespace engine;

namespace {

const std::vector<std::string> kSelection = {"stop", "sounds/selection.mp3"};
// Frames of 1/30 s until the popup answers (1.67 s after it is shown).
constexpr int kFramesUntilReady = 51;

class LevelUpTest : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    openLevel();
  }
  // A fresh level on screen, with nothing over it yet.
  void openLevel() {
    level = createInit<StandInLevel>();
    levelScene = sceneOf(level);
    show(levelScene.get());
  }
  // Lays the popup over the level as a finished level does.
  void finish(int number) {
    auto made = LevelUp::createLevelUp(nullptr, level.get(), number);
    ASSERT_TRUE(made);
    popup = made.get();
    level->addChild(made, 20);
    popup->showLevelEnd();
  }
  void finishAndWait(int number) {
    finish(number);
    frames(kFramesUntilReady);
    seen.clear();
  }
  Node* node(const std::string& path) const {
    Node* n = popup->popupRoot;
    size_t from = 0;
    while (n && from <= path.size()) {
      size_t slash = path.find('/', from);
      if (slash == std::string::npos) slash = path.size();
      n = n->childByName(path.substr(from, slash - from));
      from = slash + 1;
    }
    return n;
  }
  static Vec2 centreOf(const Node* n) { return n->worldBoundingBox().center(); }
  // Brings the hidden "gameDone" panel on screen where "bg" is, still hidden, and "bg" away.
  void swapInGameDone() {
    Node* done = node("black/gameDone");
    Node* bg = node("black/bg");
    ASSERT_FALSE(done->isVisible());
    done->setPosition(bg->position());
    bg->setPosition(320, 1250);
  }

  RefPtr<StandInLevel> level;
  RefPtr<Scene> levelScene;
  LevelUp* popup = nullptr;
};

TEST_F(LevelUpTest, TouchesDoNothingForTheFirst167SecondsAndAlwaysReachTheLevel) {
  finish(3);
  EXPECT_EQ(sounds(), std::vector<std::string>{"sounds/completion.mp3"});
  frames(1);
  EXPECT_EQ(observed("played"), std::vector<std::string>{"ani1"});
  frames(45);  // 1.53 s: the panel is in place, the buttons not answering yet
  int heard = level->touches;
  tap(centreOf(popup->replayButton));
  EXPECT_FALSE(popup->ready);
  EXPECT_EQ(level->touches, heard + 1);
  EXPECT_EQ(sounds(), std::vector<std::string>{"sounds/completion.mp3"});
  frames(kFramesUntilReady - 47);
  EXPECT_TRUE(popup->ready);
  seen.clear();
  tap({320, 120});  // below the panel
  EXPECT_EQ(sounds(), kSelection);
  EXPECT_EQ(level->touches, heard + 2);
  EXPECT_TRUE(scenes().empty());
}

TEST_F(LevelUpTest, EachButtonLeadsOn) {
  standInLevels();
  struct Case {
    const char* button;
    bool onGameDone;  // the hidden panel's buttons answer too
    int number;
    std::vector<int> asked;
    const char* scene;
  } cases[] = {
      {"black/bg/home", false, 3, {}, "GamePlaySceneSelection"},
      {"black/bg/replay", false, 3, {3}, "StandInLevel"},
      {"black/gameDone/refresh", true, 5, {5}, "StandInLevel"},
      {"black/gameDone/home", true, 5, {}, "GamePlaySceneSelection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    openLevel();
    finishAndWait(c.number);
    asked.clear();
    if (c.onGameDone) swapInGameDone();
    tap(centreOf(node(c.button)));
    EXPECT_EQ(sounds(), kSelection);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(scenes(), std::vector<std::string>{c.scene});
    EXPECT_EQ(level->touches, 0);  // all listeners went with the press
  }
}

TEST_F(LevelUpTest, ButtonsAreTestedInTheirOrder) {
  standInLevels();
  struct Case {
    const char* name;
    bool onGameDone;
    const char* moved;  // moved onto the tapped button, or null
    const char* tapped;
  } cases[] = {
      // Home switches and the testing goes on: the replay under it switches last and wins.
      {"home does not end the testing", false, "black/bg/home", "black/bg/replay"},
      // The hidden panel lies where "bg" was, so its refresh is under the replay.
      {"replay ends it", true, nullptr, "black/bg/replay"},
      {"refresh comes before the second home", true, "black/gameDone/home",
       "black/gameDone/refresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openLevel();
    finishAndWait(4);
    asked.clear();
    if (c.onGameDone) {
      Node* done = node("black/gameDone");
      done->setPosition(320, 500);  // where "bg" is, over it but still hidden
      ASSERT_FALSE(done->isVisible());
    }
    Vec2 at = centreOf(node(c.tapped));
    if (c.moved) node(c.moved)->setPosition(node(c.moved)->parent()->toNodeSpace(at));
    tap(at);
    EXPECT_EQ(asked, std::vector<int>{4});  // one level asked for, once
    EXPECT_EQ(scenes(), std::vector<std::string>{"StandInLevel"});
  }
}

TEST_F(LevelUpTest, RunSceneNumberSwitchesForLevelsOneToSevenOnly) {
  finish(2);
  standInLevels();
  for (int n : {-1, 0, 8, 100})
    popup->runSceneNumber(n);
  frames(1);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(scenes().empty());
  for (int n = 1; n <= 7; ++n) {
    popup->runSceneNumber(n);
    frames(1);
    EXPECT_EQ(scenes().size(), static_cast<size_t>(n));
  }
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(LevelUpTest, RunSceneNumberSwitchesToTheRealLevelOfThatNumber) {
  finish(1);
  const char* const expected[] = {
      nullptr,
      "GamePlaySceneRoomCleaning",
      "GamePlaySceneMeasurment",
      "GamePlaySceneDressCleaning",
      "GamePlaySceneBoyDressMaking",
      "GamePlaySceneTruckCleaning",
      "GamePlaySceneTreatment",
      "GamePlaySceneCat",
      nullptr,
  };
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    seen.clear();
    popup->runSceneNumber(n);
    frames(1);
    if (expected[n]) {
      EXPECT_EQ(scenes(), std::vector<std::string>{expected[n]});
    } else {
      EXPECT_TRUE(scenes().empty());
    }
  }
}

TEST_F(LevelUpTest, AFileWithoutTheGameDonePanelStillWorksAndABrokenOneGivesNoPopup) {
  standInLevels();
  std::filesystem::path folder = std::filesystem::path(dir) / "override";
  std::filesystem::create_directories(folder);
  auto& files = Files::instance();
  std::vector<std::string> paths = files.searchPaths();
  files.clearSearchPaths();
  files.addSearchPath(folder.string());  // looked in before the game's own content
  for (const std::string& p : paths)
    files.addSearchPath(p);
  std::ofstream(folder / "levelUp.csb")
      << R"({ "root": { "size": [640, 960], "children": [ { "name": "black", "children": [
             { "name": "bg", "position": [100, 100], "size": [400, 400], "children": [
               { "name": "home", "position": [0, 0], "size": [100, 100] },
               { "name": "replay", "position": [200, 0], "size": [100, 100] } ] } ] } ] },
           "animations": { "ani1": [0, 10] } })";
  finishAndWait(6);
  EXPECT_EQ(popup->secondHomeButton, nullptr);
  EXPECT_EQ(popup->refreshButton, nullptr);
  EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                         [](const std::string& l) { return l.find("refresh") != l.npos; }),
            logs.end());
  tap({600, 900});  // every button is tested, the missing ones included
  EXPECT_TRUE(scenes().empty());
  tap({350, 150});
  EXPECT_EQ(asked, std::vector<int>{6});
  std::ofstream(folder / "levelUp.csb") << "{ not json";
  EXPECT_FALSE(LevelUp::createLevelUp(nullptr, level.get(), 6));
}

}  // namespace
