#pragma once
// The game's real content (assets/ with the game's search paths) for tests of the screens around
// the levels, and stand-in scenes that the tests can put in place of the levels.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/files.h"
#include "engine/texture.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/Levels.h"
#include "game_fixture.h"

// A screen standing in for a level, or for the level under a popup: like a level it registers a
// touch listener when it is created, and it counts the touches that reach it.
class StandInLevel : public loadAd {
 public:
  bool init() override {
    if (!loadAd::init()) return false;
    listener = engine::TouchListener::create();
    listener->onBegan = [this](const engine::Touch&) {
      ++touches;
      return true;
    };
    engine::EventDispatcher::instance().addWithSceneGraphPriority(listener.get(), this);
    return true;
  }
  engine::RefPtr<engine::TouchListener> listener;
  int touches = 0;
};

class FrontTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto& files = engine::Files::instance();
    savedRoot_ = files.root();
    savedPaths_ = files.searchPaths();
    files.setRoot(ATELIER_ASSETS);
    files.clearSearchPaths();
    for (const char* p : {"Armature", "misc", "scenes", "sounds", "starsPop", "promotion", "res"})
      files.addSearchPath(p);
    supplyMoveParticle();
  }
  void TearDown() override {
    setLevelSceneFactory(nullptr);
    GameTest::TearDown();
    engine::TextureCache::instance().clear();
    auto& files = engine::Files::instance();
    files.setRoot(savedRoot_);
    files.clearSearchPaths();
    for (const std::string& p : savedPaths_)
      files.addSearchPath(p);
  }

  // From now on the levels are stand-ins: every number asked for is recorded in `asked`, and
  // the numbers in `built` give a scene (the others none, as a level not built yet).
  void standInLevels(std::set<int> built = {1, 2, 3, 4, 5, 6, 7}) {
    setLevelSceneFactory([this, built](int n) -> engine::RefPtr<engine::Scene> {
      asked.push_back(n);
      if (!built.count(n)) return nullptr;
      return sceneOf(engine::createInit<StandInLevel>());
    });
  }
  static engine::RefPtr<engine::Scene> sceneOf(engine::RefPtr<engine::Layer> layer) {
    if (!layer) return nullptr;
    auto scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
  }
  // Puts the scene on screen at once (no fade) and runs its first frame.
  void show(engine::Scene* scene) {
    engine::Director::instance().runWithScene(scene);
    frames(1);
    seen.clear();
  }
  void tap(engine::Vec2 at) {
    engine::Director::instance().queueTouch(engine::TouchPhase::Began, 0, at);
    engine::Director::instance().queueTouch(engine::TouchPhase::Ended, 0, at);
    frames(1);
  }
  // The screens entered, as their layer class names.
  std::vector<std::string> scenes() const { return observed("scene"); }
  // The sound calls in order: "stop" for stopping all effects, else the effect's file.
  std::vector<std::string> sounds() const {
    std::vector<std::string> out;
    for (auto& o : seen) {
      if (o.kind == "effects-stop") out.push_back("stop");
      if (o.kind == "effect") out.push_back(o.name);
    }
    return out;
  }

  std::vector<int> asked;

 private:
  // The drag particle's file comes with the particle systems' content; until it is in assets/,
  // a copy of the touch particle stands in for it from the test's own folder.
  void supplyMoveParticle() {
    auto& files = engine::Files::instance();
    if (files.exists("particles/moveParticle.plist")) return;
    std::filesystem::path folder = std::filesystem::path(dir) / "content";
    std::filesystem::create_directories(folder / "particles");
    std::filesystem::copy_file(files.fullPath("particles/click_1.plist"),
                               folder / "particles" / "moveParticle.plist");
    files.addSearchPath(folder.string());
  }
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};
