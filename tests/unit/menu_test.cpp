#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio.h"
#include "engine/events.h"
#include "game/app/SettingsKeys.h"
#include "menu_fixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 30;

TEST_F(MenuTest, SceneHasAPhysicsFlagAndTheMenuWithItsPanel) {
  MainMenu* m = enterMenu();
  ASSERT_TRUE(m);
  EXPECT_TRUE(scene->hasPhysics());
  EXPECT_EQ(scene->screenName(), "MainMenu");
  ASSERT_TRUE(m->panel);
  EXPECT_EQ(m->panel->localZOrder(), 30);
  EXPECT_EQ(m->bannerBackdrop->localZOrder(), 20);
  // The backdrop starts at the top of the design area and reaches across it.
  Rect black = m->bannerBackdrop->boundingBox();
  EXPECT_EQ(black.minY(), 960);
  EXPECT_LE(black.minX(), 0);
  EXPECT_GE(black.maxX(), 640);
}

// The idle loops, by the time each animation is played after the entry has ended.
TEST_F(MenuTest, IdleLoopsKeepTheirRhythm) {
  std::vector<std::pair<std::string, float>> plays;
  setObserver([&](const Observation& o) {
    if (o.kind == "played") plays.emplace_back(o.name, Director::instance().time());
  });
  enterMenu();
  float start = static_cast<float>(Director::instance().time());
  frames(11 * 30);
  struct Want {
    const char* name;
    float at;  // seconds after the entry ended
  } wants[] = {
      {"scrollDwon", 0},      {"dhagaBallMoveing", 0}, {"dhagaBallMoveing", 10},
      {"Breathing", 0},       {"faceMovement", 2.5f},  {"Breathing", 7.5f},
      {"faceMovement", 10},   {"Facemovemnt", 2.33f},  {"breathing", 4.33f},
      {"Facemovemnt", 6.66f}, {"breathing", 8.66f},    {"movement", 0.667f},
      {"movement", 1.317f},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(w.at));
    bool found = false;
    for (auto& [name, time] : plays)
      found = found || (name == w.name && std::fabs(time - start - w.at) <= 2.5f * kFrame);
    EXPECT_TRUE(found);
  }
  // Two loops a second at most: nothing is replayed every frame.
  EXPECT_LT(plays.size(), 40u);
}

// The ad poll: every 0.2 s until 8 s after the banner's height is first known.
TEST_F(MenuTest, PollSqueezesOnceTheBannerIsKnownAndStopsEightSecondsLater) {
  struct Case {
    const char* name;
    float knownAfter;  // seconds after the entry ended; < 0: never
    float stopsAfter;  // < 0: never
  } cases[] = {
      {"known on entry", 0, 8},
      {"known later", 3, 11},
      {"never known", -1, -1},
  };
  Director::instance().setFrameSize(1080, 1920);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& settings = Settings::instance();
    settings.setBool(keys::scaleY, c.knownAfter == 0);
    settings.setInt(keys::adData, 150);
    MainMenu* m = enterMenu();
    ASSERT_TRUE(m);
    float stoppedAt = -1;
    for (int frame = 1; frame <= 14 * 30; ++frame) {
      if (c.knownAfter > 0 && frame == std::lround(c.knownAfter * 30))
        settings.setBool(keys::scaleY, true);
      frames(1);
      float t = frame * kFrame;
      bool known = c.knownAfter >= 0 && t >= c.knownAfter;
      if (known && t >= c.knownAfter + 0.2f + kFrame) {
        EXPECT_FLOAT_EQ(m->scaleY(), 0.921875f) << "at " << t;
      } else if (!known) {
        EXPECT_FLOAT_EQ(m->scaleY(), 1.0f) << "at " << t;
      }
      if (stoppedAt < 0 && !m->isScheduled("collectDataKey1")) stoppedAt = t;
    }
    if (c.stopsAfter < 0) {
      EXPECT_EQ(stoppedAt, -1);
      EXPECT_EQ(m->adPollCount, 0);
    } else {
      EXPECT_NEAR(stoppedAt, c.stopsAfter, 2 * kFrame);
      // A poll every 0.2 s from the moment it was known until the first stop fired.
      EXPECT_NEAR(m->adPollCount, (c.stopsAfter - c.knownAfter) / 0.2f + 1, 1.5f);
    }
  }
}

TEST_F(MenuTest, MusicTurnedOffStaysOffWhenTheMenuComesBack) {
  Settings::instance().setBool(keys::soundState, true);  // as every launch sets it
  enterMenu();
  EXPECT_TRUE(saw("music", "sounds/bg.mp3"));
  tap("sound");
  ASSERT_FALSE(menu()->musicOn);
  EXPECT_EQ(Audio::instance().backgroundMusicVolume(), 0.0f);
  seen.clear();
  MainMenu* again = enterMenu();
  ASSERT_TRUE(again);
  EXPECT_FALSE(saw("music", "sounds/bg.mp3"));
  EXPECT_FALSE(saw("music-stop", ""));
  EXPECT_EQ(Audio::instance().backgroundMusicVolume(), 0.0f);
  EXPECT_EQ(again->soundButton->normalImage(), "soundOff.png");
}

// The back key with the privacy notice open: it closes the notice (and lets the menu take touches
// again), then opens the exit panel, then closes it, whether or not promotion pictures are there.
TEST_F(MenuTest, BackClosesAnOpenNoticeThenOpensAndClosesTheExitPanel) {
  for (bool pictures : {false, true}) {
    SCOPED_TRACE(pictures ? "with promotion pictures" : "without promotion pictures");
    Settings::instance().setBool(keys::downloadAdImageComplete, pictures);
    mainAd* panel = enterMenu()->panel;
    ASSERT_TRUE(panel);
    tap("privacyBtn");
    frames(15);
    ASSERT_TRUE(panel->noticeOpen);
    seen.clear();
    back();
    EXPECT_TRUE(saw("played", "policyOutGoing"));
    EXPECT_FALSE(saw("played", "exitIn"));
    frames(15);
    EXPECT_EQ(Settings::instance().describe(keys::isAdShowing), "false");
    EXPECT_EQ(Settings::instance().describe(keys::touchState), "true");
    back();
    EXPECT_TRUE(saw("played", "exitIn"));
    EXPECT_TRUE(panel->exitOpen);
    back();
    EXPECT_TRUE(saw("played", "exitOut"));
    EXPECT_FALSE(panel->exitOpen);
  }
}

TEST_F(MenuTest, PlayWithAHubThatCannotBeBuiltLeadsToAFreshMenu) {
  // The real content, but a root in front of it whose hub file is cut short.
  std::string root = dir + "/content/";
  std::filesystem::create_directories(root);
  std::ofstream(root + "selection.csb") << R"({ "root": { "name": )";
  Files& files = Files::instance();
  files.setRoot(root);
  files.clearSearchPaths();
  for (const char* p : {"", "Armature", "misc", "scenes", "sounds", "starsPop", "promotion", "res"})
    files.addSearchPath(std::string(ATELIER_ASSETS) + "/" + p);
  ASSERT_TRUE(enterMenu());
  Scene* first = scene.get();
  tap("play");
  frames(60);  // the way out, and the fade
  Scene* now = Director::instance().runningScene();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, first) << "the menu that let go of its touches is still the one shown";
  EXPECT_EQ(now->screenName(), "MainMenu");
  std::vector<std::string> content;  // the rest is sounds that are not shipped
  for (const std::string& line : logs) {
    if (line.rfind("audio: ", 0) != 0) content.push_back(line);
  }
  ASSERT_EQ(content.size(), 1u) << content.back();
  EXPECT_NE(content[0].find("selection.csb"), std::string::npos) << content[0];
  // The new menu takes the play button again.
  seen.clear();
  Director::instance().queueTouch(TouchPhase::Began, 0,
                                  now->findByName("play")->worldBoundingBox().center());
  frames(1);
  EXPECT_TRUE(saw("effect", "sounds/playBtn.mp3"));
}

TEST_F(MenuTest, MenuWithoutItsContentIsNotMade) {
  Files::instance().clearSearchPaths();  // "mainPage.csb" lives under scenes/
  EXPECT_FALSE(MainMenu::createScene());
  EXPECT_FALSE(logs.empty());
}

}  // namespace
