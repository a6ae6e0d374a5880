#pragma once
// The game's application object: the host calls it once the drawing surface exists, and when
// the app goes to the background or comes back. One instance for the life of the process.
namespace engine {

class Application {
 public:
  Application();
  virtual ~Application();
  static Application* instance();

  // Sets up the view and runs the first scene; false ends the process.
  virtual bool applicationDidFinishLaunching() = 0;
  // Stop and start the frame loop by default.
  virtual void applicationDidEnterBackground();
  virtual void applicationWillEnterForeground();
};

}  // namespace engine
