#include "host/headless.h"

#include <cstdio>
#include <memory>

#include "engine/director.h"
#include "engine/renderer.h"
#include "host/frame_clock.h"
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
      FrameClock clock(o.networkTime);
      // The runner's own step, with the start-up watch after it.
      auto frame = [&] {
        clock.frame(director.frameInterval());
        startup.frameShown();
      };
      Runner runner(script, {renderer.get(), o.shots, &session.events(), frame, nullptr});
      result = runner.run();
      if (o.frameTimes) std::printf("%s\n", clock.summary().c_str());
    }
    startup.logTotals();
  }
  renderer->setOverlay(nullptr);
  director.setRenderer(nullptr);
  director.setDrawEveryFrame(true);
  return result;
}

}  // namespace host
