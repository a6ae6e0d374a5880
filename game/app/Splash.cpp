/*
 * Shows the loading picture while it resets the promotion settings, then opens the main menu. All
 * the work is set up in init: settings first, then layout and sprites, and last a timed action
 * that clears the event listeners and changes the scene.
 */
#include "game/app/Splash.h"

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/app/SettingsKeys.h"
#include "game/scenes/front/MainMenu.h"

engine::RefPtr<engine::Scene> Splash::createScene() {
  // The temporary pointer from create() lives until the end of this statement, which keeps the
  // layer alive while the scene is built around it.
  return engine::Scene::createWith(create().get());
}

engine::RefPtr<Splash> Splash::create() {
  return engine::createInit<Splash>();
}

bool Splash::init() {
  if (!loadAd::init()) return false;
  engine::TextureCache::instance().clear();
  auto& s = engine::Settings::instance();
  for (const char* key : {keys::rulesMetaResponce, keys::rulesExitMetaResponce, keys::exitImagePath,
                          keys::adImagePath, keys::newImagePath}) {
    s.setString(key, keys::kNull);
  }
  s.setBool(keys::laodingImages, true);
  s.setBool(keys::downloadAdImageComplete, false);
  s.setBool(keys::downloadExitImageComplete, false);
  s.setBool(keys::downloadThumbImageComplete, false);

  disableSceneTouch();
  setSceneScale(this);
  engine::Size visible = engine::Director::instance().visibleSize();
  centreX = visible.width * 0.5f;
  centreY = visible.height * 0.5f;
  loadingX = visible.width * 0.5f;
  // Places the loading picture 34 percent of the visible height away from the centre: for a height
  // of 960 that is 480 - 326.4 = 153.6.
  loadingY = visible.height * 0.5f - visible.height * 34 / 100;

  auto bg = engine::Sprite::create("adLoading/bg.png");
  bg->setPosition(320, 480);
  // The background is turned a quarter when the visible area is taller than wide.
  if (visible.width < visible.height) bg->setRotation(90);
  addChild(bg, 30);
  background = bg.get();
  auto title = engine::Sprite::create("adLoading/title.png");
  title->setPosition(centreX, centreY);
  addChild(title, 30);
  auto loading = engine::Sprite::create("adLoading/loading.png");
  loading->setPosition(loadingX, loadingY);
  addChild(loading, 30);

  runAction(engine::sequence({engine::delay(3.0f), engine::call([this] {
                                engine::EventDispatcher::instance().removeAllListeners();
                                runScene(MainMenu::createScene().get());
                              })}));
  return true;
}
