/*
 * Decides how far a screen is squeezed to leave room for the banner. The height comes from the
 * settings, where returnFromBanner puts it; until it is known, setSceneScale only asks for a
 * banner, and only if the settings allow one.
 */
#include "game/framework/loadBanner.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"

// A banner of 96 pixels on a screen of 960 gives 1 - 96/960 = 0.9. One of 480 is exactly half and
// still fits, giving 0.5; 481 gives 1.
float bannerSceneScale(int banner, int screen, bool* usable) {
  // In 64 bits: a banner of INT_MIN pixels must not wrap to a positive one.
  bool fits = screen > 0 && banner >= 0 && 2 * static_cast<long long>(banner) <= screen;
  // A screen height of zero or less also gives scale 1 but does not count against the banner, so
  // the caller logs no complaint about it.
  if (usable) *usable = fits || screen <= 0;
  if (!fits) return 1.0f;
  return 1.0f - static_cast<float>(banner) / static_cast<float>(screen);
}

void loadBanner::setSceneScale(engine::Layer* layer) {
  auto& settings = engine::Settings::instance();
  bool known = settings.getBool(keys::scaleY, false);
  bool allowed = settings.getBool(keys::bannerAllowed, false);
  if (known) {
    SendMessageWithParams("showAd", nullptr);
    auto& director = engine::Director::instance();
    // Converts the visible height to device pixels, the unit of the stored banner height.
    int screenHeight = static_cast<int>(director.scaleY() * director.visibleSize().height);
    int banner = settings.getInt(keys::adData, 0);
    bool usable = true;
    float scale = bannerSceneScale(banner, screenHeight, &usable);
    if (!usable) {
      engine::log(
          "banner: %d pixels on a screen of %d would leave the scene under half of it; "
          "no room is made",
          banner, screenHeight);
    }
    engine::log("ad size form java %f", static_cast<double>(banner));
    engine::log("device scene height %d", screenHeight);
    engine::log("scale of scene %f", static_cast<double>(scale));
    // A null layer still gets the banner shown; only the scaling is skipped.
    if (!layer) return;
    // Scaling works around the anchor, so the corner at (0, 0) stays put and the free strip opens
    // at the top.
    layer->setAnchor({0, 0});
    layer->setScaleY(scale);
  } else if (allowed) {
    bannerLayer = layer;
    engine::Value params = engine::ValueMap{{"bundleid", "loadADMob"}};
    SendMessageWithParams("loadAdMobBanner", &params);
  }
}

engine::Sprite* loadBanner::addBannerBackdrop() {
  auto black = engine::Sprite::create("black.png");
  black->setAnchor({0, 0});
  black->setScale(9.8f, 10.0f);
  black->setPosition(0, 960);
  addChild(black, 20);
  // The layer's child list keeps the sprite alive after the local reference ends.
  return black.get();
}
