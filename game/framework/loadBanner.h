#pragma once
// The root of every screen: makes room at the top of the screen for the platform side's banner
// by squeezing the screen's layer vertically toward the bottom edge.
#include "engine/layer.h"
#include "engine/sprite.h"

// The screen's vertical scale under a banner `banner` device pixels high on a screen `screen`
// pixels high: what is left of the screen below the banner. A height that is negative, or that
// would leave the screen less than half of itself, is no banner a device has (a platform side
// reporting garbage): it makes no room (1), and `usable`, when given, is set false.
float bannerSceneScale(int banner, int screen, bool* usable = nullptr);

class loadBanner : public engine::Layer {
 public:
  // Squeezes `layer` when the banner's height is known, else asks for the banner when allowed.
  void setSceneScale(engine::Layer* layer);

  // Fills the strip above the design area that the squeeze uncovers with black: "black.png",
  // anchored at its corner, stretched 9.8 x 10, at (0, 960), z 20. Returns it (not owned).
  engine::Sprite* addBannerBackdrop();

  // The layer most recently passed while a banner request is outstanding (not owned).
  engine::Layer* bannerLayer = nullptr;
};
