#pragma once
// The level selection hub: the map of the atelier, whose seven hit areas "rect1" .. "rect7" (over
// the pictured rooms) open levels 1 to 7, with a home button back to the main menu and the sound
// button.
#include "engine/events.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/timeline.h"
#include "game/framework/loadAd.h"

class GamePlaySceneSelection : public loadAd {
 public:
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<GamePlaySceneSelection> create();
  bool init() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;

  bool onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchCancelled(const engine::Touch& touch) override;

  // The level whose hit area holds the point (layer space): the lowest-numbered one when areas
  // overlap, 0 when none does.
  int levelAt(engine::Vec2 point) const;

  static constexpr int kLevelCount = 7;

  // Made at creation and added to the layer when it enters, so the layer holds them.
  engine::RefPtr<engine::Node> hubRoot;  // "selection.csb"
  engine::RefPtr<engine::Sprite> homeButton;
  engine::RefPtr<engine::ParticleSystem> touchParticle;  // null when its file is missing
  engine::RefPtr<engine::ParticleSystem> dragParticle;
  engine::Timeline* hubTimeline = nullptr;  // runs on the hub root
  engine::Sprite* bannerBackdrop = nullptr;

 private:
  void addTouchListener();
  void addBannerBackdrop();
  bool loadHub();
  bool touchesBlocked();
  void restartParticlesAt(engine::Vec2 point);
  void goHome();
  void openLevel(int level);
  void removeSceneListeners();

  engine::RefPtr<engine::TouchListener> listener_;
};
