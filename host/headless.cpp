#include "host/headless.h"

#include <SDL.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/observer.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/settings.h"
#include "host/event_log.h"
#include "host/runner.h"
#include "host/viewer.h"

namespace host {

namespace {
const char* const kSearchPaths[] = {"Armature", "misc",      "scenes", "sounds",
                                    "starsPop", "promotion", "res"};

// A data folder of its own for a run that names none, removed when the run ends.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/atelier-XXXXXX";
    if (char* made = mkdtemp(pattern)) path = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

void setUpContent(const Options& o, const std::string& dataDir) {
  auto& files = engine::Files::instance();
  files.setRoot(o.assets.empty() ? ATELIER_ASSETS : o.assets);
  files.setWritablePath(dataDir);
  auto& settings = engine::Settings::shared();
  settings.open(files.writablePath() + engine::Settings::kFileName);
  settings.setWriteObserver([](const std::string& key, const std::string& value) {
    engine::observe("setting", key, value);
  });
}

int runHeadless(const Options& o) {
  scenario::Scenario script;
  std::string error;
  if (!scenario::load(o.scenario, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kScenarioError;
  }
  TempDir temp;
  std::string data = o.data.empty() ? temp.path : o.data;
  setUpContent(o, data);
  engine::seedRandom(o.seed);

  EventLog events;
  if (!o.events.empty() && !events.writeTo(o.events)) {
    std::fprintf(stderr, "atelier: cannot write events to %s\n", o.events.c_str());
    return kScenarioError;
  }
  auto& director = engine::Director::instance();
  engine::setObserver([&](const engine::Observation& ob) {
    events.record(ob, director.frames(), director.time());
  });

  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createSoftware(o.width, o.height);
  director.setFrameSize(o.width, o.height);
  director.setRenderer(renderer.get());

  int result = kScenarioError;
  if (!o.view.empty()) {
    for (const char* p : kSearchPaths)
      engine::Files::instance().addSearchPath(p);
    if (auto scene = viewScene(o.view, o.play)) {
      director.runWithScene(scene.get());
      director.mainLoop(director.frameInterval());  // the first frame shows the first scene
      Runner runner(script, {renderer.get(), o.shots, &events, nullptr});
      result = runner.run();
    } else {
      std::fprintf(stderr, "atelier: cannot show %s (see the log above)\n", o.view.c_str());
    }
  } else {
    std::fprintf(stderr, "atelier: the game is not part of this build yet; use --view FILE\n");
  }

  director.reset();
  director.setRenderer(nullptr);
  engine::setObserver(nullptr);
  engine::Settings::shared().close();
  return result;
}

}  // namespace host
