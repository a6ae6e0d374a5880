#pragma once
// The engine's services, all in one object for the life of the process: each is reached by its
// own X::instance(), which returns the member here. Having them in one place gives them one order
// of construction and destruction, and one reset() that puts them all back as they were.
#include "engine/audio.h"
#include "engine/detail/rastercache.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/texture.h"

namespace engine {

class Context {
 public:
  static Context& instance();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Ends the running game and puts every service back to its fresh state: no scene, queued
  // input, posted work or capture; no listener or claimed touch; no HTTP request (none calls
  // back); silence with every sound freed; no cached picture; the settings store closed (what
  // the lock held back written first, unobserved); no content root, search path or writable
  // folder. Tests call it around each case and the hosts as a session ends. What stays: the
  // director's renderer (its owner clears it) and the raster cache, which is keyed by the
  // picture's source so it can never show a stale picture, and which is what makes a launch
  // again in the same process fast.
  void reset();

 private:
  Context() = default;
  ~Context() = default;

  friend Director& Director::instance();
  friend Scheduler& Scheduler::instance();
  friend EventDispatcher& EventDispatcher::instance();
  friend Settings& Settings::instance();
  friend Files& Files::instance();
  friend RasterCache& RasterCache::instance();
  friend TextureCache& TextureCache::instance();
  friend Audio& Audio::instance();
  friend HttpClient& HttpClient::instance();

  // Built in this order and destroyed in the reverse one, each service outliving those that use
  // it as they go:
  // - HTTP goes first: a request's callback may hold nodes, which unregister from the events
  //   and the scheduler as they die.
  // - The director next: its scenes' nodes unregister from the events and the scheduler, let go
  //   of their textures and may stop sounds or write settings as they leave.
  // - Then the events and the scheduler, which hold nodes only by raw pointer or through
  //   listeners.
  // - Audio, the pictures and their rasters after every node that played or showed them.
  // - Files and settings last: anything above may still look up a file or write a setting.
  Settings settings_;
  Files files_;
  RasterCache rasters_;
  TextureCache textures_;
  Audio audio_;
  Scheduler scheduler_;
  EventDispatcher events_;
  Director director_;
  HttpClient http_;
};

}  // namespace engine
