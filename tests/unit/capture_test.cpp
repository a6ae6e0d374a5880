/*
 * Checks that a requested screen capture is taken from the next frame and reported through a
 * callback. A software renderer of 200 by 300 pixels stands behind the director, and a temporary
 * folder is the writable path. The fixture starts a scene with one empty layer and runs frame 1,
 * so a request made by a test is served from frame 2 on. Where a picture is read back, its centre
 * pixel tells the outcome: bright if the white square was drawn, dark if it was hidden.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/files.h"
#include "engine/layer.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// Owns the renderer and lends it to the director as a plain pointer, so TearDown has to take the
// pointer back before the members are destroyed.
class CaptureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("atelier-capture-" + std::to_string(getpid()));
    // Process ids come round again, so a folder left by an earlier run is cleared first.
    // remove_all accepts a path that does not exist.
    std::filesystem::remove_all(dir);
    Files::instance().setWritablePath(dir.string());
    renderer = Renderer::createSoftware(200, 300);
    Director::instance().setFrameSize(200, 300);
    Director::instance().setRenderer(renderer.get());
    scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    Director::instance().runWithScene(scene.get());
    frames(1);
  }
  void TearDown() override {
    Director::instance().setRenderer(nullptr);
    // Keeps the small frame of this fixture from reaching later tests in the same process.
    Director::instance().setFrameSize(640, 960);
    EngineTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<Renderer> renderer;
  RefPtr<Scene> scene;
  RefPtr<Layer> layer;
};

TEST_F(CaptureTest, WritesTheFrameAsDrawnThenCallsBackOnTheSameFrame) {
  // A white square that the game hides right after asking for the picture must not be in it:
  // the picture is the frame drawn after the request, before anything else runs.
  RefPtr<Sprite> square = Sprite::create("square.png");
  square->setColor(0xffffff);
  square->setContentSize({640, 960});
  square->setPosition(320, 480);
  layer->addChild(square);
  int calls = 0;
  bool ok = false;
  std::string path;
  unsigned long frameOfCall = 0;
  square->setVisible(false);
  Director::instance().captureScreen("GalleryImageName.png",
                                     [&](bool succeeded, const std::string& written) {
                                       ++calls;
                                       ok = succeeded;
                                       path = written;
                                       frameOfCall = Director::instance().frames();
                                       // Showing the square here must not change the picture,
                                       // which proves that the pixels were taken before the
                                       // callback ran.
                                       square->setVisible(true);
                                     });
  EXPECT_EQ(calls, 0);  // nothing happens before the next frame is drawn
  frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ok);
  // SetUp ran frame 1, so the first of these three is frame 2. A callback put off by one frame
  // would give 3.
  EXPECT_EQ(frameOfCall, 2u);
  EXPECT_EQ(path, (dir / "GalleryImageName.png").string());
  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 200);
  EXPECT_EQ(png->h, 300);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  // Row 150 of 300 and column 100 of 200, at four bytes a pixel. Rows are stepped by pitch because
  // SDL may pad them.
  const Uint8* centre = static_cast<Uint8*>(rgba->pixels) + 150 * rgba->pitch + 100 * 4;
  EXPECT_LT(centre[0], 40);  // black: the hidden square is not in the picture
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(png);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().kind, "capture");
}

TEST_F(CaptureTest, AFailedCaptureStillCallsBackWithFalse) {
  int calls = 0;
  // Starts as true, so the false expected below can come from the callback alone.
  bool ok = true;
  Director::instance().captureScreen("no-such-folder/x.png",
                                     [&](bool succeeded, const std::string&) {
                                       ++calls;
                                       ok = succeeded;
                                     });
  frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.back().find("no-such-folder/x.png"), std::string::npos);
}

TEST_F(CaptureTest, WithoutDrawingEveryFrameOnlyCapturedFramesAreDrawn) {
  RefPtr<Sprite> square = Sprite::create("square.png");
  square->setColor(0xffffff);
  square->setContentSize({640, 960});
  square->setPosition(320, 480);
  layer->addChild(square);
  frames(1);  // drawn white
  Director::instance().setDrawEveryFrame(false);
  square->setVisible(false);
  frames(2);
  // Saves what the renderer holds now, without running a frame, and returns the red byte of the
  // centre pixel. The check inside is EXPECT_TRUE because a fatal ASSERT returns without a value,
  // which a lambda returning int cannot do.
  auto centreOf = [&](const std::string& name) {
    std::string path = (dir / name).string();
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer->savePng(path, nullptr));
    SDL_Surface* png = IMG_Load(path.c_str());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    int red = static_cast<Uint8*>(rgba->pixels)[150 * rgba->pitch + 100 * 4];
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
    return red;
  };
  EXPECT_GT(centreOf("undrawn.png"), 200);  // the two frames were not drawn: still white
  bool ok = false;
  Director::instance().captureScreen("captured.png",
                                     [&](bool succeeded, const std::string&) { ok = succeeded; });
  frames(1);
  EXPECT_TRUE(ok);
  EXPECT_LT(centreOf("captured.png"), 40);  // the captured frame was drawn
}

}  // namespace
