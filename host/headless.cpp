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
  std::FILE* replay = nullptr;
  if (!o.monkeyLog.empty()) {
    replay = std::fopen(o.monkeyLog.c_str(), "w");
    if (!replay) {
      std::fprintf(stderr, "atelier: cannot write %s\n", o.monkeyLog.c_str());
      return kScenarioError;
    }
    std::fprintf(replay,
                 "# what %s played; replay with\n#   atelier --headless --seed %lu --size %dx%d",
                 o.scenario.c_str(), o.seed, o.width, o.height);
    if (o.bannerHeight >= 0) std::fprintf(replay, " --banner-height %d", o.bannerHeight);
    std::fprintf(replay, " --scenario %s\n", o.monkeyLog.c_str());
    std::fflush(replay);
  }
  int result = kScenarioError;
  StartupLog startup("headless", o.drawEveryFrame ? "drawn" : "run");
  {
    Session session(o, true, o.bannerHeight);
    renderer->setOverlay([&session](engine::Renderer& r) { session.platform().drawOverlay(r); });
    if (session.ok() && session.launch()) {
      director.mainLoop(director.frameInterval());  // the first frame shows the first scene
      startup.frameShown();
      FrameClock clock(o.networkTime);
      RunnerSetup setup;
      setup.renderer = renderer.get();
      setup.shotsDir = o.shots;
      setup.events = &session.events();
      // The runner's own step, with the start-up watch after it.
      setup.frame = [&] {
        clock.frame(director.frameInterval());
        startup.frameShown();
      };
      setup.restart = [&session] { return session.relaunch(); };
      setup.replay = replay;
      setup.seed = o.seed;
      Runner runner(script, std::move(setup));
      result = runner.run();
      if (o.frameTimes) std::printf("%s\n", clock.summary().c_str());
    }
    startup.logTotals();
  }
  renderer->setOverlay(nullptr);
  director.setRenderer(nullptr);
  director.setDrawEveryFrame(true);
  if (replay) std::fclose(replay);
  return result;
}

}  // namespace host
