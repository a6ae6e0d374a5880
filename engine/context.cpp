#include "engine/context.h"

namespace engine {

Context& Context::instance() {
  // Made at the first use of any service, destroyed at exit like any function's static.
  static Context context;
  return context;
}

void Context::reset() {
  // Callbacks may hold nodes of the running scene: they go before the scene does.
  http_.cancelAll();
  director_.reset();
  events_.removeAllListeners();
  events_.cancelClaims();
  events_.setAccelerometerEnabled(false);
  audio_.close();
  textures_.clear();
  // Nobody is left to hear of the writes that closing lands.
  settings_.setWriteObserver(nullptr);
  settings_.close();
  files_.reset();
}

Director& Director::instance() {
  return Context::instance().director_;
}
Scheduler& Scheduler::instance() {
  return Context::instance().scheduler_;
}
EventDispatcher& EventDispatcher::instance() {
  return Context::instance().events_;
}
Settings& Settings::instance() {
  return Context::instance().settings_;
}
Files& Files::instance() {
  return Context::instance().files_;
}
RasterCache& RasterCache::instance() {
  return Context::instance().rasters_;
}
TextureCache& TextureCache::instance() {
  return Context::instance().textures_;
}
Audio& Audio::instance() {
  return Context::instance().audio_;
}
HttpClient& HttpClient::instance() {
  return Context::instance().http_;
}

}  // namespace engine
