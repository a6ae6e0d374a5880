#pragma once
// The main menu on the game's real content, in a clean engine: the fixture points Files at
// assets/ with the game's search paths (restoring the previous ones afterwards) and runs menus.
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/settings.h"
#include "game/scenes/front/MainMenu.h"
#include "game_fixture.h"

class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto& files = engine::Files::instance();
    oldRoot_ = files.root();
    oldPaths_ = files.searchPaths();
    files.setRoot(ATELIER_ASSETS);
    files.clearSearchPaths();
    for (const char* p : {"Armature", "misc", "scenes", "sounds", "starsPop", "promotion", "res"})
      files.addSearchPath(p);
  }
  void TearDown() override {
    engine::Director::instance().setFrameSize(640, 960);
    GameTest::TearDown();
    auto& files = engine::Files::instance();
    files.setRoot(oldRoot_);
    files.clearSearchPaths();
    for (const std::string& p : oldPaths_)
      files.addSearchPath(p);
  }

  // A new menu as the running scene: the first one without a fade, later ones with it. Runs
  // frames until the menu's entry has ended.
  MainMenu* enterMenu() {
    scene = MainMenu::createScene();
    EXPECT_TRUE(scene);
    if (!scene) return nullptr;
    auto& director = engine::Director::instance();
    if (director.runningScene()) {
      director.replaceScene(scene.get());
    } else {
      director.runWithScene(scene.get());
    }
    frames(1);
    while (director.isFading())
      frames(1);
    return menu();
  }
  MainMenu* menu() const {
    return scene ? dynamic_cast<MainMenu*>(scene->children()[0].get()) : nullptr;
  }
  engine::Node* find(const std::string& name) const { return scene->findByName(name); }

  void tapAt(engine::Vec2 at) {
    engine::Director::instance().queueTouch(engine::TouchPhase::Began, 0, at);
    frames(1);
    engine::Director::instance().queueTouch(engine::TouchPhase::Ended, 0, at);
    frames(1);
  }
  void tap(const std::string& name) { tapAt(find(name)->worldBoundingBox().center()); }
  void back() {
    engine::Director::instance().queueKey(engine::KeyCode::Back, true);
    engine::Director::instance().queueKey(engine::KeyCode::Back, false);
    frames(1);
  }
  // Whether an observation of this kind and name came since the last seen.clear().
  bool saw(const std::string& kind, const std::string& name) const {
    for (auto& o : seen) {
      if (o.kind == kind && o.name == name) return true;
    }
    return false;
  }

  engine::RefPtr<engine::Scene> scene;

 private:
  std::string oldRoot_;
  std::vector<std::string> oldPaths_;
};
