#include "host/headless.h"

#include <cstdio>
#include <memory>

#include "engine/director.h"
#include "engine/renderer.h"
#include "host/runner.h"
#include "host/session.h"
#include "host/startup_log.h"

namespace host {

int runHeadless(const Options& o) {
  scenario::Scenario script;
  std::string error;
  if (!scenario::load(o.scenario, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kScenarioError;
  }
  auto& director = engine::Director::instance();
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::createSoftware(o.width, o.height);
  director.setFrameSize(o.width, o.height);
  director.setRenderer(renderer.get());
  director.setDrawEveryFrame(o.drawEveryFrame);
  int result = kScenarioError;
  StartupLog startup("headless", o.drawEveryFrame ? "drawn" : "run");
  {
    Session session(o, true, o.bannerHeight);
    renderer->setOverlay([&session](engine::Renderer& r) { session.platform().drawOverlay(r); });
    if (session.ok() && session.launch()) {
      director.mainLoop(director.frameInterval());  // the first frame shows the first scene
      startup.frameShown();
      // The runner's own step, with the start-up watch after it.
      auto frame = [&director, &startup] {
        director.mainLoop(static_cast<float>(1.0 / 30));
        startup.frameShown();
      };
      Runner runner(script, {renderer.get(), o.shots, &session.events(), frame, nullptr});
      result = runner.run();
    }
    startup.logTotals();
  }
  renderer->setOverlay(nullptr);
  director.setRenderer(nullptr);
  director.setDrawEveryFrame(true);
  return result;
}

}  // namespace host
