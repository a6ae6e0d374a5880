/*
 * Builds the first scene, which resets stored settings and then replaces itself with the splash
 * after a short delay.
 */
#include "game/app/Policy.h"

#include "engine/actions.h"
#include "engine/events.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/app/SettingsKeys.h"
#include "game/app/Splash.h"

engine::RefPtr<engine::Scene> Policy::createScene() {
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<Policy> Policy::create() {
  return engine::createInit<Policy>();
}

bool Policy::init() {
  // If the base fails, no setting is written. Otherwise the values below replace whatever an
  // earlier launch stored.
  if (!loadAd::init()) return false;
  engine::TextureCache::instance().clear();
  auto& s = engine::Settings::instance();
  s.setBool(keys::scaleY, false);
  s.setInt(keys::adData, 0);
  s.setBool(keys::soundState, true);
  s.setBool(keys::effectState, true);
  s.setBool(keys::firstStart, true);
  s.setBool(keys::touchState, true);
  s.setBool(keys::bannerAllowed, false);
  s.setInt(keys::useCase, 2);
  s.setInt(keys::load, 5);
  s.setInt(keys::show, 1);
  return true;
}

void Policy::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  runAction(engine::sequence({engine::delay(0.4f), engine::call([this] {
                                // Listeners are removed before the splash is created; the other
                                // way round, any that the new scene registers while being built
                                // would be lost too.
                                engine::EventDispatcher::instance().removeAllListeners();
                                runScene(Splash::createScene().get());
                              })}));
}
