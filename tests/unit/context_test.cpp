/*
 * Brings the engine's shared services into use together, calls one reset on the context, and
 * checks that they are idle and empty again. The first half asserts that each piece of state is
 * really there, since a reset of something unused would prove nothing. The second half runs more
 * frames and reopens the settings file, to show that queued work and old observers are gone while
 * written data stays.
 */
#include "engine/context.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/node.h"
#include "engine/scene.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// The inherited TearDown resets the context again, so reset also has to work on services that are
// already fresh.
class ContextTest : public EngineTest {};

// Every service in use at once, as a screen of the game leaves them; then one reset.
TEST_F(ContextTest, ResetPutsEveryServiceBackToItsFreshState) {
  // mkdtemp overwrites the six X characters in place and creates the folder, so it needs the
  // string's own writable buffer.
  std::string dir = (std::filesystem::temp_directory_path() / "atelier-context-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(dir.data()));

  Files& files = Files::instance();
  files.setRoot(ATELIER_ASSETS);
  files.addSearchPath("res");
  files.setWritablePath(dir);
  Settings& settings = Settings::instance();
  ASSERT_TRUE(settings.open(dir + "/" + Settings::kFileName));
  int written = 0;
  settings.setWriteObserver([&](const std::string&, const std::string&) { ++written; });
  settings.setBool("music", false);
  ASSERT_EQ(written, 1);
  ASSERT_TRUE(TextureCache::instance().get("home.svg"));

  RefPtr<Scene> scene = Scene::create();
  RefPtr<Node> node = Node::create();
  scene->addChild(node);
  int ticks = 0;
  node->schedule([&](float) { ++ticks; }, "tick");
  auto touch = TouchListener::create();
  touch->onBegan = [](const Touch&) { return true; };
  EventDispatcher::instance().addWithSceneGraphPriority(touch.get(), node.get());
  auto key = KeyListener::create();
  EventDispatcher::instance().addWithFixedPriority(key.get(), 1);
  EventDispatcher::instance().setAccelerometerEnabled(true);
  Director& director = Director::instance();
  director.runWithScene(scene.get());
  frames(2);
  ASSERT_TRUE(scene->isRunning());
  ASSERT_GT(ticks, 0);
  Audio::instance().open(true);
  Audio::instance().playBackgroundMusic("sounds/bg.mp3");
  ASSERT_TRUE(Audio::instance().isBackgroundMusicPlaying());
  int answered = 0;
  // The malformed address keeps the test off the network. The request is still pending after the
  // call, so the reset has an unanswered one to drop.
  HttpClient::instance().get("not a url", "probe", [&](const HttpResponse&) { ++answered; });
  ASSERT_EQ(HttpClient::instance().pending(), 1u);
  bool posted = false;
  // No frame runs between here and the reset, so the posted function and the touch are still
  // queued when it comes.
  director.post([&] { posted = true; });
  director.queueTouch(TouchPhase::Began, 0, {1, 1});

  Context::instance().reset();

  EXPECT_EQ(director.runningScene(), nullptr);
  // The local RefPtrs keep the scene, node and listeners alive through the reset, so their state
  // can still be asked for.
  EXPECT_FALSE(scene->isRunning());
  EXPECT_FALSE(node->isRunning());
  EXPECT_EQ(director.frames(), 0u);
  EXPECT_EQ(Scheduler::instance().activeCount(), 0u);
  EXPECT_EQ(EventDispatcher::instance().listenerCount(), 0u);
  EXPECT_FALSE(touch->isRegistered());
  EXPECT_FALSE(key->isRegistered());
  EXPECT_FALSE(EventDispatcher::instance().accelerometerEnabled());
  EXPECT_EQ(HttpClient::instance().pending(), 0u);
  EXPECT_FALSE(Audio::instance().isBackgroundMusicPlaying());
  EXPECT_EQ(TextureCache::instance().size(), 0u);
  EXPECT_FALSE(settings.isOpen());
  EXPECT_EQ(files.root(), "");
  EXPECT_TRUE(files.searchPaths().empty());
  EXPECT_EQ(files.writablePath(), "");

  // Nothing left over acts later: no tick, no posted work, no HTTP answer, no touch, and the
  // observer of the store that was closed hears nothing of the next one.
  bool touched = false;
  // The new handler would record a touch that survived in the queue; the assignment also yields
  // true as its return value.
  touch->onBegan = [&](const Touch&) { return touched = true; };
  const int ticked = ticks;
  frames(3);
  EXPECT_EQ(ticks, ticked);
  EXPECT_FALSE(posted);
  EXPECT_EQ(answered, 0);
  EXPECT_FALSE(touched);
  ASSERT_TRUE(settings.open(dir + "/" + Settings::kFileName));
  // The fallback is true, so false can only have come from the file written before the reset.
  EXPECT_FALSE(settings.getBool("music", true));  // what was written stays written
  settings.setBool("music", true);
  // Still 1 after a second write: the observer set before the reset is no longer attached.
  EXPECT_EQ(written, 1);
  settings.close();
  std::filesystem::remove_all(dir);
}

}  // namespace
