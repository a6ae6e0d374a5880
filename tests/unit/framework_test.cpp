/*
 * Drives a screen of the ad framework and the JSON bridge between game and platform, then checks
 * what they leave behind: node state, settings, log lines and recorded observations. FrameworkTest
 * puts a bare screen into a running scene, so actions and touches advance through frames().
 * BridgeTest needs no screen: it sends messages to a platform callback or feeds text to
 * CPPNativeCallHandler. The two halves meet in Settings, where a returnFromBanner message stores
 * the banner height and the flag that setSceneScale later works from. Since `seen` and `logs`
 * accumulate, several tests clear them just before the step they measure.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"
#include "game/framework/loadAd.h"
#include "game/framework/loadBanner.h"
#include "game_fixture.h"

using namespace engine;

namespace {

class Screen : public loadAd {};

class FrameworkTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    screen = createInit<Screen>();
    scene = Scene::create();
    scene->addChild(screen);
    Director::instance().runWithScene(scene.get());
    frames(1);
    // Drops whatever building and entering the scene recorded, so a test sees only its own
    // observations.
    seen.clear();
  }
  void TearDown() override {
    // The Director is shared by all tests, and some here switch to a 1080x1920 frame, so the size
    // has to be put back.
    Director::instance().setFrameSize(640, 960);
    GameTest::TearDown();
  }
  RefPtr<Screen> screen;
  RefPtr<Scene> scene;
};

TEST_F(FrameworkTest, SceneScaleLeavesTheBannersStripFree) {
  Director::instance().setFrameSize(1080, 1920);
  auto& s = Settings::instance();
  s.setBool(keys::scaleY, true);
  // The banner height is in frame pixels: 1 - 150 / 1920 = 0.921875. In the scene, 960 units
  // shrink to 885, and the 75 left over are 150 pixels at two pixels a unit.
  s.setInt(keys::adData, 150);
  screen->setSceneScale(screen.get());
  EXPECT_FLOAT_EQ(screen->scaleY(), 0.921875f);
  EXPECT_FLOAT_EQ(screen->scaleX(), 1.0f);
  // With the anchor in the bottom left corner the squeeze pulls the top edge down and leaves the
  // bottom where it was.
  EXPECT_EQ(screen->anchor(), (Vec2{0, 0}));
  // The top of the scene now ends 150 pixels below the top of the screen.
  float top = Director::instance().designToPixel(screen->toWorldSpace({0, 960})).y;
  EXPECT_NEAR(top, 150, 1e-3);
  screen->setSceneScale(screen.get());  // set again, not multiplied
  EXPECT_FLOAT_EQ(screen->scaleY(), 0.921875f);
  EXPECT_EQ(observed("sent"), (std::vector<std::string>{"showAd", "showAd"}));
  EXPECT_NE(std::find(logs.begin(), logs.end(), "scale of scene 0.921875"), logs.end());
}

// keys::scaleY says that the banner height is known, and it is looked at before
// keys::bannerAllowed. Only a screen that is allowed a banner but doesn't know its height asks the
// platform for one.
TEST_F(FrameworkTest, SceneScaleCases) {
  struct Case {
    const char* name;
    bool known, allowed;
    int banner;
    float scale;
    std::vector<std::string> sent;
  } cases[] = {
      {"known wins over not allowed", true, false, 96, 0.9f, {"showAd"}},
      {"zero banner still shows", true, true, 0, 1.0f, {"showAd"}},
      {"allowed but unknown asks",
       false,
       true,
       0,
       1.0f,
       {"loadAdMobBanner={\"calling_method_name\":\"loadAdMobBanner\",\"calling_method_params\":"
        "{\"bundleid\":\"loadADMob\"}}"}},
      {"neither does nothing", false, false, 0, 1.0f, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // The cases share one screen, so the scale and the layer left by the previous case must be
    // undone first.
    screen->setScale(1);
    screen->bannerLayer = nullptr;
    auto& s = Settings::instance();
    s.setBool(keys::scaleY, c.known);
    s.setBool(keys::bannerAllowed, c.allowed);
    s.setInt(keys::adData, c.banner);
    // Clears again after the settings writes, which are recorded too.
    seen.clear();
    screen->setSceneScale(screen.get());
    EXPECT_FLOAT_EQ(screen->scaleY(), c.scale);
    // Only the asking case compares the message's JSON as well, as "name=detail"; the others
    // compare names alone.
    EXPECT_EQ(observed("sent", !c.known && c.allowed), c.sent);
    EXPECT_EQ(screen->bannerLayer, !c.known && c.allowed ? screen.get() : nullptr);
  }
}

// A banner that leaves the screen at least half of itself squeezes it; anything else is no
// banner: the screen keeps its scale, never collapsed or flipped.
TEST(BannerSceneScale, EdgesOfTheRule) {
  const int screen = 1920;
  struct Case {
    const char* name;
    int banner;
    float scale;
    bool usable;
  } cases[] = {
      {"no banner", 0, 1.0f, true},
      {"a phone's banner", 150, 0.921875f, true},
      {"just under half", 959, 1.0f - 959.0f / 1920, true},
      {"half", 960, 0.5f, true},
      {"just over half", 961, 1.0f, false},
      {"the screen's height", 1920, 1.0f, false},
      {"taller than the screen", 10000, 1.0f, false},
      {"negative", -1, 1.0f, false},
      {"absurdly large", INT_MAX, 1.0f, false},
      {"absurdly negative", INT_MIN, 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected answer, so the check fails if the function doesn't
    // write the flag.
    bool usable = !c.usable;
    EXPECT_FLOAT_EQ(bannerSceneScale(c.banner, screen, &usable), c.scale);
    EXPECT_EQ(usable, c.usable);
  }
  bool usable = false;
  EXPECT_FLOAT_EQ(bannerSceneScale(150, 0, &usable), 1.0f) << "no screen yet: nothing to squeeze";
  EXPECT_TRUE(usable);
}

// A banner as tall as the 1920 pixel frame would give a scale of 1 - 1920 / 1920 = 0 and make the
// screen vanish.
TEST_F(FrameworkTest, AnAbsurdBannerLeavesTheScreenAsItIsWithOneLogLine) {
  Director::instance().setFrameSize(1080, 1920);
  auto& s = Settings::instance();
  s.setBool(keys::scaleY, true);
  s.setInt(keys::adData, 1920);
  logs.clear();
  screen->setSceneScale(screen.get());
  EXPECT_FLOAT_EQ(screen->scaleY(), 1.0f);
  // rfind with position 0 can match only at the start of the line, so this counts lines that begin
  // with the prefix.
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.rfind("banner: ", 0) == 0; }),
            1);
}

TEST_F(FrameworkTest, MusicOffMutesTheMusicOnly) {
  auto& audio = Audio::instance();
  screen->musicOn = true;
  screen->addSoundButton(45.12f, 901.17f, screen.get());
  screen->playbackGroundMusic("sounds/bg.mp3");
  screen->toggleSound();
  EXPECT_FALSE(screen->musicOn);
  EXPECT_EQ(audio.backgroundMusicVolume(), 0.0f);
  EXPECT_EQ(Settings::instance().describe(keys::soundState), "false");
  EXPECT_EQ(screen->soundButton->normalImage(), "soundOff.png");
  EXPECT_EQ(screen->soundButton->selectedImage(), "soundOff.png");
  // Forgets the first playbackGroundMusic call, made while music was on; otherwise it could be
  // taken for the one below.
  seen.clear();
  screen->playEffect("sounds/selection.mp3", false);
  EXPECT_EQ(observed("effect"), std::vector<std::string>{"sounds/selection.mp3"});
  screen->playbackGroundMusic("sounds/bg.mp3");  // music off: the call does nothing
  EXPECT_TRUE(observed("music").empty());
  screen->toggleSound();
  EXPECT_EQ(audio.backgroundMusicVolume(), 1.0f);
  EXPECT_EQ(screen->soundButton->normalImage(), "soundOn.png");
}

// With scene touches off, toggleSound still runs the button's press animation but leaves the music
// flag and the image alone.
TEST_F(FrameworkTest, ToggleWithTouchesOffOnlyAnimates) {
  screen->musicOn = true;
  screen->addSoundButton(100, 100, screen.get());
  screen->disableSceneTouch();
  screen->toggleSound();
  EXPECT_TRUE(screen->musicOn);
  EXPECT_EQ(screen->soundButton->normalImage(), "soundOn.png");
  EXPECT_EQ(screen->soundButton->runningActionCount(), 1u);
  frames(3);  // 0.1 s into the press: shrinking toward 0.8
  EXPECT_LT(screen->soundButton->scaleX(), 1.0f);
  // Fifteen frames in all, or half a second at 1/30 s each: enough for the press to finish and the
  // button to regain full size.
  frames(12);
  EXPECT_FLOAT_EQ(screen->soundButton->scaleX(), 1.0f);
}

TEST_F(FrameworkTest, SoundButtonIsPressedByATap) {
  // Set before the button is added, because addSoundButton picks the image from this flag.
  screen->musicOn = false;
  screen->addSoundButton(200, 200, screen.get());
  EXPECT_EQ(screen->soundButton->name(), "sound");
  EXPECT_EQ(screen->soundButton->normalImage(), "soundOff.png");
  Director::instance().queueTouch(TouchPhase::Began, 0, {200, 200});
  // Both phases are queued ahead of a single frame, which delivers the whole tap.
  Director::instance().queueTouch(TouchPhase::Ended, 0, {200, 200});
  frames(1);
  EXPECT_TRUE(screen->musicOn);
  screen->hideSoundBtn();
  Director::instance().queueTouch(TouchPhase::Began, 0, {200, 200});
  Director::instance().queueTouch(TouchPhase::Ended, 0, {200, 200});
  frames(1);
  EXPECT_TRUE(screen->musicOn);  // a hidden button takes no press
}

TEST_F(FrameworkTest, ShakeMovesAndComesBackUntilStopped) {
  RefPtr<Node> n = Node::create();
  screen->addChild(n);
  n->setPosition(50, 50);
  screen->shakeNode(n.get(), 4, 0, 0.35f);
  // 21 frames of 1/30 s make 0.7 s, twice the 0.35 passed in, so the node is back at its start
  // while the action still runs.
  frames(21);
  EXPECT_NEAR(n->position().x, 50, 1e-3);
  EXPECT_EQ(n->runningActionCount(), 1u);
}

TEST_F(FrameworkTest, InterstitialRequestRemembersItsLayer) {
  screen->loadInterAd(screen.get(), nullptr);
  EXPECT_EQ(screen->adLayer, screen.get());
  EXPECT_EQ(observed("sent", true),
            std::vector<std::string>{"loadAdMobInterstitial={\"calling_method_name\":"
                                     "\"loadAdMobInterstitial\",\"calling_method_params\":{"
                                     "\"bundleid\":\"loadADMob\"}}"});
}

// Turning touches off on one screen must not leave the next one dead to input.
TEST_F(FrameworkTest, ConstructingAScreenTurnsTouchesBackOn) {
  screen->disableSceneTouch();
  EXPECT_FALSE(screen->isSceneTouchEnable());
  auto next = createInit<Screen>();
  EXPECT_TRUE(next->isSceneTouchEnable());
}

// --- the bridge ---

using BridgeTest = GameTest;

TEST_F(BridgeTest, MessagesAreCompactAsciiJsonInKeyOrder) {
  std::vector<std::string> platform;
  setPlatformMethod([&](const std::string& text) { platform.push_back(text); });
  // An empty method name sends nothing and isn't observed either, so it is absent from both lists
  // below.
  SendMessageWithParams("", nullptr);
  Value params = ValueMap{{"z", "last"},
                          {"count", 3},
                          {"list", ValueVector{"a", 2.5, ValueMap{{"k", "v"}}, true}},
                          {"name", "Zoë ☂"},
                          {"a", "first"}};
  SendMessageWithParams("savePhoto", nullptr);
  SendMessageWithParams("probe", &params);
  Value text = "plain";
  SendMessageWithParams("text", &text);
  // The callback holds a reference to the local `platform`, so it must be removed before the test
  // returns.
  setPlatformMethod(nullptr);
  SendMessageWithParams("nobody", nullptr);  // no platform method: skipped, still observed
  std::vector<std::string> want = {
      "{\"calling_method_name\":\"savePhoto\"}",
      "{\"calling_method_name\":\"probe\",\"calling_method_params\":{\"z\":\"last\",\"list\":"
      "[\"a\",{\"k\":\"v\"}],\"name\":\"Zo\\u00EB \\u2602\",\"a\":\"first\"}}",
      "{\"calling_method_name\":\"text\",\"calling_method_params\":\"plain\"}"};
  EXPECT_EQ(platform, want);
  EXPECT_EQ(observed("sent"), (std::vector<std::string>{"savePhoto", "probe", "text", "nobody"}));
}

// The value must be a string. Its leading digits count: "90abc" gives 90, "abc" gives 0 and is
// still stored, and a number too large for an int stops at 2147483647. Any other shape of message
// changes nothing.
TEST_F(BridgeTest, ReturnFromBannerStoresTheLeadingNumber) {
  struct Case {
    const char* text;
    const char* adData;  // nullptr: nothing stored
  } cases[] = {
      {R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90abc"}})",
       "90"},
      {R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"abc"}})",
       "0"},
      {R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"99999999999"}})",
       "2147483647"},
      {R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":90}})",
       nullptr},
      {R"({"calling_method_name":"returnFromBanner","calling_method_params":{}})", nullptr},
      {R"({"calling_method_name":"returnFromBanner"})", nullptr},
      {R"({"calling_method_name":"somethingElse","calling_method_params":{"bundleid":"5"}})",
       nullptr},
      {R"({"calling_method_name":7})", nullptr},
      {R"(["returnFromBanner"])", nullptr},
      {R"("returnFromBanner")", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto& s = Settings::instance();
    // No case stores -1, so finding it afterwards proves that the setting wasn't written, even
    // where 0 is a valid result.
    s.setInt(keys::adData, -1);
    s.setBool(keys::scaleY, false);
    seen.clear();
    CPPNativeCallHandler(c.text);
    if (c.adData) {
      EXPECT_EQ(s.describe(keys::adData), c.adData);
      EXPECT_EQ(s.describe(keys::scaleY), "true");
      EXPECT_EQ(observed("sent"), std::vector<std::string>{"hideAd"});
    } else {
      EXPECT_EQ(s.describe(keys::adData), "-1");
      EXPECT_EQ(s.describe(keys::scaleY), "false");
      EXPECT_TRUE(observed("sent").empty());
    }
  }
}

TEST_F(BridgeTest, MalformedJsonPrintsOneLineAndChangesNothing) {
  testing::internal::CaptureStderr();
  CPPNativeCallHandler("{\"calling_method_name\": ");
  // A null message is handled like malformed text; with the truncated one above, that accounts for
  // the two newlines counted below.
  CPPNativeCallHandler(nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("error: on line 1: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
  EXPECT_TRUE(observed("setting").empty());
  EXPECT_TRUE(observed("sent").empty());
}

TEST_F(BridgeTest, DeepMessagesDoNotCrash) {
  // Arrays nested 60000 deep, which could exhaust the stack of a parser that recursed without a
  // limit.
  std::string deep(60000, '[');
  testing::internal::CaptureStderr();
  CPPNativeCallHandler(deep.c_str());
  // Ends the capture; the text itself isn't checked.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(observed("setting").empty());
}

// A message up to the limit is parsed and acted on; one byte more is dropped before parsing,
// with one short log line that names its length.
TEST_F(BridgeTest, MessagesOverTheLimitAreDroppedUnparsed) {
  // Left without its last brace, so spaces, which JSON allows there, can pad the message to an
  // exact length before it is closed.
  const std::string head =
      R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"72"})";
  // The braced list needs a single element type, hence size_t{8}; the last length is 8 MiB.
  for (size_t length : {kMaxPlatformMessageBytes, kMaxPlatformMessageBytes + 1, size_t{8} << 20}) {
    SCOPED_TRACE(length);
    Settings::instance().setInt(keys::adData, -1);
    logs.clear();
    std::string message = head + std::string(length - head.size() - 1, ' ') + "}";
    CPPNativeCallHandler(message.c_str());
    bool kept = length <= kMaxPlatformMessageBytes;
    EXPECT_EQ(Settings::instance().describe(keys::adData), kept ? "72" : "-1");
    if (kept) {
      for (const std::string& line : logs)
        EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
    } else {
      // An assertion that stops the test, since logs[0] is read next.
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_NE(logs[0].find("dropped a message of " + std::to_string(length) + " bytes"),
                std::string::npos)
          << logs[0];
      // Keeps the dropped message's own text from being copied into the log.
      EXPECT_LT(logs[0].size(), 200u);
    }
  }
}

}  // namespace
