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

// Where content is looked for under the content root, in order.
extern const char* const kContentSearchPaths[7];

// The native-init entry: one debug line and the single application object.
AppDelegate* createApplication();
