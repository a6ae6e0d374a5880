/*
 * Runs the game's message bridge against the desktop platform object and checks both directions.
 * Messages sent by the game reach the platform through one hook, and its answers come back through
 * another into the game's handler, which stores them in the settings. The tests cover the banner's
 * height and drawing and the saving of photographs. A separate table test covers how links are
 * turned into web addresses.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform.h"
#include "engine/renderer.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"
#include "game_fixture.h"
#include "platform/desktop/DesktopPlatform.h"
#include "platform/web/WebLinks.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The game's bridge wired to the desktop platform side both ways, as the hosts wire it.
class DesktopPlatformTest : public GameTest {
 protected:
  // Has to be called first in each test of this fixture, as nothing is connected before it. The
  // height goes straight to the platform object; -1 stands for no banner height.
  void wire(int bannerHeight) {
    desk = std::make_unique<platform::DesktopPlatform>(bannerHeight, dir);
    setPlatformMethod([this](const std::string& t) { desk->receive(t); });
    setPlatformEntry([](const std::string& t) { CPPNativeCallHandler(t.c_str()); });
  }
  void TearDown() override {
    // Both hooks are cleared while desk still exists, because the first one calls into it through
    // this fixture.
    setPlatformMethod(nullptr);
    setPlatformEntry(nullptr);
    GameTest::TearDown();
  }
  std::unique_ptr<platform::DesktopPlatform> desk;
};

TEST_F(DesktopPlatformTest, AnswersTheBannerRequestWithItsHeightOnALaterFrame) {
  wire(150);
  Value params = ValueMap{{"bundleid", "loadADMob"}};
  SendMessageWithParams("loadAdMobBanner", nullptr);  // the start-up request wants no answer
  SendMessageWithParams("loadAdMobBanner", &params);
  // Nothing is stored right after the request. The answer takes a frame to arrive, so the game's
  // handler does not run inside its own send.
  EXPECT_FALSE(Settings::instance().describe(keys::adData));
  frames(1);
  EXPECT_EQ(Settings::instance().describe(keys::adData), "150");
  EXPECT_EQ(Settings::instance().describe(keys::scaleY), "true");
  // The test sends the two load requests itself; hideAd comes from the code under test. The
  // request without parameters is recorded as sent although it gets no answer.
  EXPECT_EQ(observed("sent"),
            (std::vector<std::string>{"loadAdMobBanner", "loadAdMobBanner", "hideAd"}));
}

TEST_F(DesktopPlatformTest, WithoutABannerHeightTheRequestIsNeverAnswered) {
  wire(-1);
  Value params = ValueMap{{"bundleid", "loadADMob"}};
  SendMessageWithParams("loadAdMobBanner", &params);
  // The answer in the test above needs one frame, so three are enough to show that none is coming.
  frames(3);
  EXPECT_FALSE(Settings::instance().describe(keys::scaleY));
}

TEST_F(DesktopPlatformTest, DrawsTheBannerStripWhileShown) {
  wire(96);
  auto renderer = Renderer::createSoftware(320, 480);
  renderer->setOverlay([this](Renderer& r) { desk->drawOverlay(r); });
  // Draws a frame with no scene, so whatever is not black comes from the overlay. Returns the sum
  // of red, green and blue at column 160, the middle of the 320, in row y counted from the top; 0
  // means pure black.
  auto brightnessAt = [&](int y) {
    renderer->draw(nullptr, 0);
    renderer->present();
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 320, 480, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_RenderReadPixels(renderer->sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch);
    const Uint8* p = static_cast<Uint8*>(out->pixels) + y * out->pitch + 160 * 4;
    int sum = p[0] + p[1] + p[2];
    SDL_FreeSurface(out);
    return sum;
  };
  EXPECT_EQ(brightnessAt(20), 0);
  SendMessageWithParams("showAd", nullptr);
  EXPECT_TRUE(desk->bannerShown());
  EXPECT_GT(brightnessAt(40), 0);   // inside the 96-pixel strip
  EXPECT_EQ(brightnessAt(120), 0);  // below it: the game's black
  SendMessageWithParams("hideAd", nullptr);
  EXPECT_EQ(brightnessAt(40), 0);
}

TEST_F(DesktopPlatformTest, SavePhotoCopiesIntoTheGalleryUnderFreshNames) {
  wire(-1);
  std::vector<std::string> offered;  // what a page would offer as downloads
  desk->setPhotoSaved([&offered](const std::string& path) { offered.push_back(path); });
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // message goes out.
  std::ofstream(dir + "/GalleryImageName.png") << "first";
  SendMessageWithParams("savePhoto", nullptr);
  // Overwrites the same source file with no frame in between, so the first copy must already have
  // been made when the first send returned.
  std::ofstream(dir + "/GalleryImageName.png") << "second";
  SendMessageWithParams("savePhoto", nullptr);
  std::vector<std::string> contents;
  for (auto& e : fs::directory_iterator(desk->galleryDir())) {
    std::ifstream in(e.path());
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Directory iteration has no fixed order, so the contents are sorted before they are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0], offered[1]);
  for (auto& path : offered)
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(desk->galleryDir())) << path;
  fs::remove(dir + "/GalleryImageName.png");
  // Leaves only messages from the third request to be searched.
  logs.clear();
  SendMessageWithParams("savePhoto", nullptr);  // nothing to copy: logged, not a crash
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.find("cannot copy") != std::string::npos;
  }));
  EXPECT_EQ(offered.size(), 2u) << "a photograph that was not saved is not offered";
}

// What a browser tab opens for each link the game asks for.
TEST(WebLinks, StoreLinksBecomeTheStoresWebPagesAndNothingElseGetsThrough) {
  // An empty second column means the link is refused. App links keep their id, so
  // id=com.example.game moves unchanged to the store's details page, while searches keep their
  // query and gain "&c=apps". Plain http and https addresses pass through as they are.
  const struct {
    const char* asked;
    const char* opened;
  } cases[] = {
      {"market://details?id=com.example.game",
       "https://play.google.com/store/apps/details?id=com.example.game"},
      {"market://search?q=pub:Atelier%20Games",
       "https://play.google.com/store/search?q=pub:Atelier%20Games&c=apps"},
      {"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {"http://example.com", "http://example.com"},
      {"market://details?id=", ""},  // names no app
      {"market://search?q=", ""},
      {"https://", ""},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"data:text/html,hi", ""},
      {"HTTPS://example.com", ""},  // the game never writes one; a page would not see it as ours
      {"https://example.com/\"a b", ""},  // would end or break the address on the page
      {"https://example.com/<script>", ""},
      {"market://details?id=x\nLocation: y", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::webAddressFor(c.asked), c.opened) << c.asked;
}

}  // namespace
