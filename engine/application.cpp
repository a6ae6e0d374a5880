/*
 * Registers the application object for global lookup and stops or restarts the director's
 * animation around background time.
 */
#include "engine/application.h"

#include "engine/director.h"

namespace engine {
namespace {
Application* current = nullptr;
}

Application::Application() {
  current = this;
}
Application::~Application() {
  // An older object's end must not unregister a newer one.
  if (current == this) current = nullptr;
}
Application* Application::instance() {
  return current;
}

void Application::applicationDidEnterBackground() {
  Director::instance().stopAnimation();
}
void Application::applicationWillEnterForeground() {
  Director::instance().startAnimation();
}

}  // namespace engine
