#pragma once
// The root of every screen: makes room at the top of the screen for the platform side's banner
// by squeezing the screen's layer vertically toward the bottom edge.
#include "engine/layer.h"
#include "engine/sprite.h"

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
