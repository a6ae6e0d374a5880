/*
 * Sets up the display and content search, then starts the first scene and passes background and
 * foreground changes on to the director's animation loop.
 */
#include "game/app/AppDelegate.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "game/app/Policy.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"

const char* const kContentSearchPaths[7] = {"Armature", "misc",      "scenes", "sounds",
                                            "starsPop", "promotion", "res"};

AppDelegate* createApplication() {
  engine::log("native init: creating the application");
  // Constructed on the first call; later calls return the same object, which the caller must not
  // delete.
  static AppDelegate app;
  return &app;
}

bool AppDelegate::applicationDidFinishLaunching() {
  auto& director = engine::Director::instance();
  if (!director.hasView()) director.createView("thisGame");
  director.setDisplayStats(false);
  director.setFrameInterval(1.0f / 30);
  director.setDesignResolution({640, 960}, engine::Director::ResolutionPolicy::ExactFit);
  for (const char* path : kContentSearchPaths)
    engine::Files::instance().addSearchPath(path);

  engine::RefPtr<engine::Scene> first = Policy::createScene();
  auto& settings = engine::Settings::instance();
  // Both flags are reset before the banner is requested, so the reset cannot overwrite what the
  // platform side stores in answer to it.
  settings.setBool(keys::isAdLoaded, false);
  settings.setBool(keys::touchStateParentScene, false);
  SendMessageWithParams("loadAdMobBanner", nullptr);
  // A failed first scene ends the launch here, after the banner request has already gone out.
  if (!first) return false;
  director.runWithScene(first.get());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  engine::Director::instance().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
  engine::Director::instance().startAnimation();
}
