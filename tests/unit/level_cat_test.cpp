#include <gtest/gtest.h>

#include <algorithm>

#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/levels/GamePlaySceneCat.h"
#include "level_fixture.h"

using namespace engine;

namespace {

class CatTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    auto scene = GamePlaySceneCat::createScene();
    ASSERT_TRUE(scene);
    cat = static_cast<GamePlaySceneCat*>(scene->children()[0].get());
    run(scene);
  }
  void afterIntro() { seconds(7.5f); }  // the tabs are in place 6.7 s after entry
  Vec2 tab(int c) { return centre(cat->grid.setup.tabs[c]); }
  Sprite* thumb(int category, int item) { return cat->grid.thumbnails[category][item]; }
  GamePlaySceneCat* cat = nullptr;
};

TEST_F(CatTest, BuildsItsChromeGridAndTargets) {
  EXPECT_EQ(Settings::instance().describe(keys::sceneTurn), "3");
  EXPECT_EQ(cat->skeleton.home->position(), (Vec2{450, 893}));
  EXPECT_EQ(cat->soundButton->position(), (Vec2{510, 893}));
  EXPECT_EQ(cat->skeleton.capture->position(), (Vec2{570, 893}));
  ASSERT_EQ(cat->grid.thumbnails.size(), 5u);
  for (auto& category : cat->grid.thumbnails)
    ASSERT_EQ(category.size(), 12u);
  EXPECT_EQ(thumb(2, 7)->texturePath(), "cat/item2/small/7.png");
  EXPECT_EQ(thumb(2, 7)->position(), (Vec2{260.25f, 73.68f}));  // page 2, slot 1
  for (size_t c = 0; c < cat->grid.setup.targets.size(); ++c)
    EXPECT_NE(cat->grid.setup.targets[c], nullptr) << "category " << c;
  EXPECT_EQ(count("played", "breathing"), 1u);
  EXPECT_EQ(count("sent", "loadAdMobInterstitial"), 1u);
}

TEST_F(CatTest, TwoFlyInsInTheAirBothArriveInOrder) {
  afterIntro();
  tap(tab(0));
  down(centre(thumb(0, 1)));
  up(centre(thumb(0, 1)));
  tap(tab(1));
  tap(centre(thumb(1, 2)));
  // Both pictures are in the air now; the first lands first.
  seconds(0.4f);
  EXPECT_FALSE(Settings::instance().describe(keys::GirlDressUp[1]));
  seconds(0.4f);
  auto writes = std::vector<std::string>{};
  for (auto& o : seen)
    if (o.kind == "setting" && o.name.rfind("GirlDressUp", 0) == 0)
      writes.push_back(o.name + "=" + o.detail);
  EXPECT_EQ(writes, (std::vector<std::string>{"GirlDressUp1=1", "GirlDressUp2=2"}));
  EXPECT_EQ(cat->grid.setup.targets[0]->texturePath(), "cat/item0/1.png");
  EXPECT_EQ(cat->grid.setup.targets[1]->texturePath(), "cat/item1/2.png");
  EXPECT_TRUE(cat->grid.setup.targets[1]->isVisible());
  EXPECT_EQ(cat->childByName("flying"), nullptr);  // both flying pictures are gone
}

TEST_F(CatTest, EveryTouchIsRejectedBetweenTheCaptureTapAndItsCallback) {
  afterIntro();
  Vec2 capture = centre(cat->skeleton.capture);
  // The capture tap and a tab tap reach the level in the same frame, before the picture is taken.
  Director::instance().queueTouch(TouchPhase::Began, 0, capture);
  Director::instance().queueTouch(TouchPhase::Ended, 0, capture);
  Director::instance().queueTouch(TouchPhase::Began, 1, tab(3));
  Director::instance().queueTouch(TouchPhase::Ended, 1, tab(3));
  frames(1);
  EXPECT_EQ(cat->grid.currentCategory, 0);  // the tab tap was turned away
  EXPECT_EQ(count("capture", Files::instance().writablePath() + "GalleryImageName.png"), 1u);
  EXPECT_TRUE(cat->isSceneTouchEnable());  // and the callback turned touches back on
  tap(tab(3));
  EXPECT_EQ(cat->grid.currentCategory, 3);
  seconds(3);
  EXPECT_EQ(count("sent", "savePhoto"), 1u);
}

// Photograph after photograph, also one taken while the last preview is still in the air: only
// the latest preview stays parked, and every photograph still reaches the gallery.
TEST_F(CatTest, OnlyTheLastPhotographsPreviewStaysParked) {
  afterIntro();
  auto previews = [this] {
    return std::count_if(cat->children().begin(), cat->children().end(),
                         [](const auto& n) { return n->name() == "preview"; });
  };
  for (float gap : {3.0f, 3.0f, 1.0f, 3.0f}) {
    tap(centre(cat->skeleton.capture));
    seconds(gap);
  }
  EXPECT_EQ(count("sent", "savePhoto"), 4u);
  ASSERT_EQ(previews(), 1);
  Node* parked = cat->childByName("preview");
  EXPECT_EQ(parked->localZOrder(), 0);
  EXPECT_EQ(parked->position(), (Vec2{480, -130}));
}

TEST_F(CatTest, AFailedCaptureLeavesTheFrameButTheSceneFullyPlayable) {
  afterIntro();
  Files::instance().setWritablePath(dir + "/missing/../nope/");  // a folder that is not there
  std::filesystem::remove_all(dir + "/nope");
  std::filesystem::permissions(
      dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  tap(centre(cat->skeleton.capture));
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  seconds(3);
  EXPECT_TRUE(cat->skeleton.captureFrame->isVisible());
  EXPECT_EQ(cat->childByName("preview"), nullptr);
  EXPECT_EQ(count("sent", "savePhoto"), 0u);
  EXPECT_TRUE(cat->skeleton.home->isVisible());
  EXPECT_TRUE(cat->grid.setup.grid->isVisible());
  tap(tab(2));
  EXPECT_EQ(cat->grid.currentCategory, 2);
}

TEST_F(CatTest, AnOverlayOwningTouchesBlocksTheLevelButAClaimedTouchStillEnds) {
  afterIntro();
  Vec2 empty{320, 600};
  down(empty);  // claimed by the level: the touch particle runs
  EXPECT_TRUE(cat->skeleton.particles.touch->isActive());
  Settings::instance().setBool(keys::touchStateParentScene, true);
  down(tab(4), 1);  // a second finger meanwhile
  up(tab(4), 1);
  EXPECT_EQ(cat->grid.currentCategory, 0);
  up(empty);
  EXPECT_FALSE(cat->skeleton.particles.touch->isActive());
  Settings::instance().setBool(keys::touchStateParentScene, false);
  tap(tab(4));
  EXPECT_EQ(cat->grid.currentCategory, 4);
}

TEST_F(CatTest, HomeDuringTheIntroStopsIt) {
  seconds(1);
  tap(centre(cat->skeleton.home));
  size_t before = count("played", "buttonCome");
  seconds(6);
  EXPECT_EQ(count("played", "buttonCome"), before);
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(Director::instance().runningScene()->screenName(), "GamePlaySceneSelection");
  EXPECT_EQ(Settings::instance().describe(keys::HandPointerPosition), "2");
}

TEST_F(CatTest, ACancelledTouchActsAsARelease) {
  afterIntro();
  down({320, 600});
  EXPECT_TRUE(cat->skeleton.particles.touch->isActive());
  cancel({320, 600});
  EXPECT_FALSE(cat->skeleton.particles.touch->isActive());
}

TEST_F(CatTest, ATabStillReactsWhenTheSceneIsSqueezedForTheBanner) {
  afterIntro();
  Director::instance().setFrameSize(640, 960);
  Settings::instance().setBool(keys::scaleY, true);
  Settings::instance().setInt(keys::adData, 120);
  cat->setSceneScale(cat);
  ASSERT_LT(cat->scaleY(), 1.0f);
  tap(tab(4));  // where the finger sees the tab, on the squeezed screen
  EXPECT_EQ(cat->grid.currentCategory, 4);
}

TEST_F(CatTest, LevelEndLaysThePopupOverTheLevel) {
  afterIntro();
  seen.clear();
  cat->skeleton.levelEnd(7);
  Node* popup = nullptr;
  for (auto& child : cat->children())
    if (className(typeid(*child)) == "LevelUp") popup = child.get();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->localZOrder(), 20);
  std::vector<std::string> sounds;
  for (auto& o : seen)
    if (o.kind == "effect") sounds.push_back(o.name);
  EXPECT_EQ(sounds, (std::vector<std::string>{"sounds/spa/when-finalized.mp3",
                                              "sounds/completion.mp3", "sounds/completion.mp3"}));
}

TEST_F(CatTest, HintHandLoopsItsAnimationAndPauses) {
  // The cat has no hint hand of its own: lend it the speech popup and its timeline.
  cat->skeleton.attachHint("popup", "catPopup.csb");
  ASSERT_NE(cat->skeleton.hintTimeline, nullptr);
  cat->skeleton.pointAt("popupCome");
  EXPECT_TRUE(cat->skeleton.hintTimeline->isPlaying());
  EXPECT_EQ(cat->skeleton.hintTimeline->currentAnimation(), "popupCome");
  seconds(1);  // longer than the animation: it loops
  EXPECT_TRUE(cat->skeleton.hintTimeline->isPlaying());
  cat->skeleton.pauseHint();  // back to frame 0, stopped
  seconds(0.5f);
  EXPECT_FALSE(cat->skeleton.hintTimeline->isPlaying());
  EXPECT_EQ(cat->skeleton.hintTimeline->currentFrame(), 0);
}

}  // namespace
