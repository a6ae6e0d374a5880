#include "game/framework/loadBanner.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"

void loadBanner::setSceneScale(engine::Layer* layer) {
  auto& settings = engine::Settings::shared();
  bool known = settings.getBool(keys::scaleY, false);
  bool allowed = settings.getBool(keys::bannerAllowed, false);
  if (known) {
    SendMessageWithParams("showAd", nullptr);
    auto& director = engine::Director::instance();
    int screenHeight = static_cast<int>(director.scaleY() * director.visibleSize().height);
    int banner = settings.getInt(keys::adData, 0);
    float scale = screenHeight > 0 ? 1.0f - static_cast<float>(banner) / screenHeight : 1.0f;
    engine::log("ad size form java %f", static_cast<double>(banner));
    engine::log("device scene height %d", screenHeight);
    engine::log("scale of scene %f", static_cast<double>(scale));
    if (!layer) return;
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
  addChild(black.get(), 20);
  return black.get();
}
