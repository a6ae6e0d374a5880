/*
 * Wires the engine's shared instances to one run of the program. The constructor points files,
 * settings, random seed and audio at the options, then connects the observer to the event log and
 * both directions of the message bridge to the platform object. The destructor resets the game
 * first and only then unhooks them. launch() starts either the viewer's scene or the game, and
 * relaunch() clears engine state before going through launch() again.
 */
#include "host/session.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "engine/audio.h"
#include "engine/context.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/observer.h"
#include "engine/platform.h"
#include "engine/printable.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/app/AppDelegate.h"
#include "game/framework/NativeBridge.h"
#include "host/viewer.h"

namespace host {

// The options are kept by reference and read again in launch(), so they must outlive the session.
Session::Session(const Options& o, bool silent, int bannerHeight) : options_(o), silent_(silent) {
  if (o.data.empty()) {
    // mkdtemp() writes the finished name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/atelier-XXXXXX";
    if (char* made = mkdtemp(pattern)) tempDir_ = made;
  }
  dataDir_ = o.data.empty() ? tempDir_ : o.data;
  auto& files = engine::Files::instance();
  files.setRoot(o.assets.empty() ? ATELIER_ASSETS : o.assets);
  files.setWritablePath(dataDir_);
  auto& settings = engine::Settings::instance();
  // Opened after setWritablePath(), because the file name is built from that path.
  settings.open(files.writablePath() + engine::Settings::kFileName);
  settings.setWriteObserver([](const std::string& key, const std::string& value) {
    engine::observe("setting", key, value);
  });
  engine::seedRandom(o.seed);
  engine::Audio::instance().open(silent);
  events_.keepInMemory(!o.scenario.empty());  // only a scenario's runner reads them back
  if (!o.events.empty() && !events_.writeTo(o.events)) {
    std::fprintf(stderr, "atelier: --events: %s\n", events_.file().error().c_str());
    ok_ = false;
  }
  // Shot files go into --shots, which is made as the data folder is, parents and all.
  std::error_code ec;
  // create_directories() also returns false when the folder already exists; only a set error code
  // means failure.
  if (!o.shots.empty() && !std::filesystem::create_directories(o.shots, ec) && ec) {
    std::fprintf(stderr, "atelier: --shots: cannot create %s: %s\n",
                 engine::printable(o.shots, engine::kEchoPathBytes).c_str(), ec.message().c_str());
    ok_ = false;
  }
  auto& director = engine::Director::instance();
  // The callback holds `this`, so the destructor has to remove it. Each observation is stamped
  // with the frame count and game time at which it arrives.
  engine::setObserver([this, &director](const engine::Observation& ob) {
    events_.record(ob, director.frames(), director.time());
  });
  platform_ = std::make_unique<platform::DesktopPlatform>(bannerHeight, dataDir_);
  // Holds a plain pointer to the object platform_ owns, so it must be unhooked before that member
  // is destroyed.
  setPlatformMethod([p = platform_.get()](const std::string& text) { p->receive(text); });
  engine::setPlatformEntry([](const std::string& text) { CPPNativeCallHandler(text.c_str()); });
}

Session::~Session() {
  // Goes first, while the observer and the bridge are still connected: events_ and platform_ live
  // until this body ends, so anything reported while closing still has a receiver.
  engine::Context::instance().reset();
  engine::setObserver(nullptr);
  setPlatformMethod(nullptr);
  engine::setPlatformEntry(nullptr);
  // Set only for a folder made by the constructor, so one given with --data is kept.
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

// Leaves the observer, bridge and open settings as the constructor set them, so events of both
// launches go into the same log.
bool Session::relaunch() {
  auto& director = engine::Director::instance();
  // Read before reset() and put back after it, so the host's drawing mode carries over.
  bool drawEveryFrame = director.drawsEveryFrame();
  director.reset();
  director.setDrawEveryFrame(drawEveryFrame);
  engine::Audio::instance().open(silent_);
  engine::TextureCache::instance().clear();
  if (!launch()) return false;
  director.mainLoop(director.frameInterval());  // the first frame shows the first scene
  return true;
}

bool Session::launch() {
  if (options_.view.empty()) {
    if (createApplication()->applicationDidFinishLaunching()) return true;
    std::fprintf(stderr, "atelier: the game did not start (see the log above)\n");
    return false;
  }
  // The viewer skips the application's own launch, so the search paths are added here, before the
  // scene is looked up.
  for (const char* p : kContentSearchPaths)
    engine::Files::instance().addSearchPath(p);
  auto scene = viewScene(options_.view, options_.play);
  if (!scene) {
    std::fprintf(stderr, "atelier: cannot show %s (see the log above)\n", options_.view.c_str());
    return false;
  }
  engine::Director::instance().runWithScene(scene.get());
  return true;
}

}  // namespace host
