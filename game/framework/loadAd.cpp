/*
 * Remembers the screen's layer and menu, then sends the interstitial request over the native
 * bridge.
 */
#include "game/framework/loadAd.h"

#include "game/framework/NativeBridge.h"

void loadAd::loadInterAd(engine::Layer* layer, engine::Menu* menu) {
  adLayer = layer;
  adMenu = menu;
  engine::Value params = engine::ValueMap{{"bundleid", "loadADMob"}};
  SendMessageWithParams("loadAdMobInterstitial", &params);
}
