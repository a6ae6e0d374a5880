#include <gtest/gtest.h>

#include "engine/events.h"
#include "engine/files.h"
#include "game/app/AppDelegate.h"
#include "game/app/SettingsKeys.h"
#include "game_fixture.h"

using namespace engine;

namespace {

class AppTest : public GameTest {
 protected:
  // The observations in order, as "kind name[=detail]" for the kinds that leave the game.
  std::vector<std::string> outward() const {
    std::vector<std::string> out;
    for (auto& o : seen) {
      if (o.kind == "setting") out.push_back("set " + o.name + "=" + o.detail);
      if (o.kind == "sent") out.push_back("sent " + o.detail);
      if (o.kind == "scene") out.push_back("scene " + o.name);
    }
    return out;
  }
  void tapCentre() {
    Director::instance().queueTouch(TouchPhase::Began, 0, {320, 480});
    Director::instance().queueTouch(TouchPhase::Ended, 0, {320, 480});
    frames(1);
  }
};

TEST_F(AppTest, ColdStartWritesTheLaunchValuesInOrderThenRunsTheGate) {
  ASSERT_TRUE(createApplication()->applicationDidFinishLaunching());
  EXPECT_EQ(Director::instance().viewName(), "thisGame");
  EXPECT_FLOAT_EQ(Director::instance().frameInterval(), 1.0f / 30);
  frames(1);
  std::vector<std::string> want = {
      "set touchState=true",  // constructing any screen turns touches on
      "set scaleY=false",
      "set adData=0",
      "set soundState=true",
      "set effectState=true",
      "set firstStart=true",
      "set touchState=true",
      "set bannerAllowed=false",
      "set useCase=2",
      "set load=5",
      "set show=1",
      "set isAdLoaded=false",
      "set touchStateParentScene=false",
      "sent {\"calling_method_name\":\"loadAdMobBanner\"}",
      "scene Policy"};
  EXPECT_EQ(outward(), want);
}

// The game may be launched again in the same process (a host's restart, a platform that makes
// its activity anew): the content is searched as before, and no slower.
TEST_F(AppTest, ALaunchAgainSearchesTheSamePaths) {
  Files& files = Files::instance();
  std::vector<std::string> saved = files.searchPaths();
  files.clearSearchPaths();
  ASSERT_TRUE(createApplication()->applicationDidFinishLaunching());
  std::vector<std::string> first = files.searchPaths();
  Director::instance().reset();
  ASSERT_TRUE(createApplication()->applicationDidFinishLaunching());
  EXPECT_EQ(files.searchPaths(), first);
  EXPECT_EQ(first.size(), 7u);
  files.clearSearchPaths();
  for (const std::string& p : saved)
    files.addSearchPath(p);
}

TEST_F(AppTest, GateHandsOverToTheSplashAfterFourTenthsAndTouchesDoNothing) {
  createApplication()->applicationDidFinishLaunching();
  frames(1);  // the gate is on screen and its entry has finished
  seen.clear();
  tapCentre();
  frames(10);
  EXPECT_TRUE(outward().empty());  // nothing reacts to the touch, nothing else has happened
  frames(1);                       // 12 frames = 0.4 s after the gate's entry
  std::vector<std::string> all = outward();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all.back(), "scene Splash");
  // Constructing the splash turns touches on; its creation writes its values and turns them off.
  EXPECT_EQ(all.front(), "set touchState=true");
  EXPECT_EQ(all[all.size() - 2], "set touchState=false");
  std::vector<std::string> splash(all.begin() + 1, all.end() - 2);
  std::vector<std::string> want = {"set rulesMetaResponce=NULL",
                                   "set rulesExitMetaResponce=NULL",
                                   "set exitImagePath=NULL",
                                   "set adImagePath=NULL",
                                   "set newImagePath=NULL",
                                   "set laodingImages=true",
                                   "set downloadAdImageComplete=false",
                                   "set downloadExitImageComplete=false",
                                   "set downloadThumbImageComplete=false"};
  EXPECT_EQ(splash, want);
  EXPECT_EQ(Settings::instance().describe(keys::touchState), "false");
  frames(15);
  EXPECT_FALSE(Director::instance().isFading());
  seen.clear();
  tapCentre();
  frames(30);
  EXPECT_TRUE(outward().empty());
  EXPECT_EQ(Director::instance().runningScene()->screenName(), "Splash");
}

TEST_F(AppTest, SplashShowsItsThreePicturesUnrotatedOnlyWhenWide) {
  createApplication()->applicationDidFinishLaunching();
  frames(14);
  Node* layer = Director::instance().runningScene()->children()[0].get();
  Node* bg = layer->childByName("bg");
  Node* title = layer->childByName("title");
  Node* loading = layer->childByName("loading");
  ASSERT_TRUE(bg && title && loading);
  EXPECT_EQ(bg->rotation(), 90);  // the design area is portrait
  EXPECT_EQ(bg->localZOrder(), 30);
  EXPECT_EQ(title->position(), (Vec2{320, 480}));
  EXPECT_NEAR(loading->position().y, 480 - 960 * 0.34f, 1e-3);
}

}  // namespace
