#pragma once
// The title screen: an animated title, a girl and a boy idling in loops, the play button that
// leads to the level hub, the more-games button that opens the store's publisher search, the
// sound button and the more-apps panel on top. It starts the background music and is the first
// screen that allows the banner, for which it keeps polling until the banner's height is known.
#include "engine/particles.h"
#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/promo/mainAd.h"

class MainMenu : public loadAd {
 public:
  // The menu in a scene made with a physics world (a flag only: the menu adds no bodies).
  static engine::RefPtr<engine::Scene> createScene();
  static engine::RefPtr<MainMenu> create();
  bool init() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;

  bool onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  void onTouchCancelled(const engine::Touch& touch) override;

  // Once the banner's height is known: squeeze the scene for it and stop polling 8 s later.
  void collectAdsStatus(float dt);

  // The tree from "mainPage.csb", owned from creation until entry adds it.
  engine::RefPtr<engine::Node> rootNode;
  engine::RefPtr<engine::Timeline> rootTimeline;
  // Children of the root with their own timelines (owned by the tree).
  engine::Node* playButton = nullptr;
  engine::Node* moreGamesButton = nullptr;
  engine::Node* title = nullptr;
  engine::Node* girl = nullptr;
  engine::Node* boy = nullptr;
  engine::ParticleSystem* playParticle = nullptr;
  engine::Timeline* playTimeline = nullptr;
  engine::Timeline* moreGamesTimeline = nullptr;
  engine::Timeline* titleTimeline = nullptr;
  engine::Timeline* girlTimeline = nullptr;
  engine::Timeline* boyTimeline = nullptr;

  engine::Sprite* bannerBackdrop = nullptr;  // not owned
  mainAd* panel = nullptr;                   // not owned
  engine::RefPtr<engine::ParticleSystem> touchParticle;
  engine::ParticleSystem* dragParticle = nullptr;  // not owned
  int adPollCount = 0;                             // polls that found the banner ready (diagnostic)
  bool panelInFront = false;                       // "isAdShowing" as the last touch-down read it

 private:
  bool findParts();
  engine::Timeline* runTimeline(engine::Node* node, const char* file);
  void startIdleLoops();
  void leaveForTheHub();
  void goToTheHub();
  void openPublisherPage();
  void stopParticles();
};
