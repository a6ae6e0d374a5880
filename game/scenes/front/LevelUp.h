#pragma once
// The level-end popup that a finished level lays over itself: the completion sound and "ani1",
// then home (back to the hub) and replay (the same level again from the start).
#include "engine/events.h"
#include "engine/menu.h"
#include "engine/timeline.h"
#include "game/framework/Animations.h"
#include "game/framework/Music.h"

class LevelUp : public Animations, public Music {
 public:
  // `layer` is the level's own layer and `level` its number (replay starts it again); `menu` is
  // accepted and not used. Null when "levelUp.csb" cannot be loaded.
  static engine::RefPtr<LevelUp> createLevelUp(engine::Menu* menu, engine::Layer* layer, int level);
  static engine::RefPtr<LevelUp> create(engine::Menu* menu, engine::Layer* layer, int level);
  using Animations::init;  // the plain one stays as the engine calls it
  bool init(engine::Menu* menu, engine::Layer* layer, int level);

  // The completion sound and the popup's entry; the buttons answer 1.67 s later.
  void showLevelEnd();
  // Switches to level n (1 to 7); any other number does nothing.
  void runSceneNumber(int n);

  // Never claims the touch, so the level below hears every touch too.
  bool onTouchBegan(const engine::Touch& touch) override;

  engine::Layer* parentLayer = nullptr;  // not owned
  int levelNumber = 0;
  engine::Node* popupRoot = nullptr;
  engine::Timeline* popupTimeline = nullptr;  // runs on the popup root
  // root -> "black" -> "bg" -> "home" / "replay" and root -> "black" -> "gameDone" -> "home" /
  // "refresh"; a button missing from the file stays null and never answers.
  engine::Node* homeButton = nullptr;
  engine::Node* replayButton = nullptr;
  engine::Node* secondHomeButton = nullptr;
  engine::Node* refreshButton = nullptr;
  bool ready = false;  // touches are ignored until the entry has had time to play

 private:
  void addTouchListener();
  bool loadPopup();
  void findButtons();
  void goToHub();
  void replay();

  engine::Node* bg_ = nullptr;  // the panels whose spaces the buttons are tested in
  engine::Node* gameDone_ = nullptr;
  engine::RefPtr<engine::TouchListener> listener_;
};
