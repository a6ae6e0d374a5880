#pragma once
// A level scene running on the shipped content, with a software renderer so that photographs
// can be taken, and helpers to touch it the way a finger does.
#include <memory>

#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "game_fixture.h"

class LevelTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto& files = engine::Files::instance();
    files.setRoot(ATELIER_ASSETS);
    files.clearSearchPaths();
    for (const char* p : {"Armature", "misc", "scenes", "sounds", "starsPop", "promotion", "res"})
      files.addSearchPath(p);
    renderer = engine::Renderer::createSoftware(640, 960);
    engine::Director::instance().setRenderer(renderer.get());
  }
  void TearDown() override {
    GameTest::TearDown();  // the scene, the pictures and the content paths go
    engine::Director::instance().setRenderer(nullptr);
  }
  void run(engine::RefPtr<engine::Scene> scene) {
    engine::Director::instance().runWithScene(scene.get());
    frames(1);
  }
  void seconds(float s) { frames(static_cast<int>(s * 30 + 0.5f)); }
  // Finger down / move / up at a design point, each delivered on its own frame.
  void down(engine::Vec2 p, int id = 0) { touch(engine::TouchPhase::Began, p, id); }
  void move(engine::Vec2 p, int id = 0) { touch(engine::TouchPhase::Moved, p, id); }
  void up(engine::Vec2 p, int id = 0) { touch(engine::TouchPhase::Ended, p, id); }
  void cancel(engine::Vec2 p, int id = 0) { touch(engine::TouchPhase::Cancelled, p, id); }
  void tap(engine::Vec2 p) {
    down(p);
    up(p);
  }
  // The centre of a node in world space.
  static engine::Vec2 centre(const engine::Node* n) { return n->worldBoundingBox().center(); }
  size_t count(const std::string& kind, const std::string& name) const {
    return std::count_if(seen.begin(), seen.end(),
                         [&](auto& o) { return o.kind == kind && o.name == name; });
  }

  std::unique_ptr<engine::Renderer> renderer;

 private:
  void touch(engine::TouchPhase phase, engine::Vec2 p, int id) {
    engine::Director::instance().queueTouch(phase, id, p);
    frames(1);
  }
};
