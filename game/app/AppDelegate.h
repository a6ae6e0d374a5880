#pragma once
// The application: fixes the display and the content paths, resets the per-launch settings, asks
// for the banner and runs the start-up gate.
#include "engine/application.h"

class AppDelegate : public engine::Application {
 public:
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};

// The native-init entry: one debug line and the single application object.
AppDelegate* createApplication();
