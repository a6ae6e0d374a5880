/*
 * Plays a scenario against the engine with a software renderer and turns the outcome into an exit
 * code. The script is loaded and the replay file opened before the director is touched, so a
 * failure there returns with nothing to undo. From then on each path runs down to one teardown
 * that detaches what the director borrowed. The result starts as an error, and a failed close of
 * an output file overrides what the runner returned.
 */
#include "host/headless.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/director.h"
#include "engine/renderer.h"
#include "host/frame_clock.h"
#include "host/line_file.h"
#include "host/runner.h"
#include "host/session.h"
#include "host/startup_log.h"

namespace host {
namespace {

// The replay's first lines say how to play it again.
bool startReplay(const Options& o, LineFile& replay) {
  if (!replay.open(o.monkeyLog)) return false;
  std::string command = "#   atelier --headless --seed " + std::to_string(o.seed) + " --size " +
                        std::to_string(o.width) + "x" + std::to_string(o.height);
  // parseOptions refuses a negative height, so one must not be written into the command.
  if (o.bannerHeight >= 0) command += " --banner-height " + std::to_string(o.bannerHeight);
  // Both lines start with #, which a scenario takes as a comment, so the log can be played as it
  // stands.
  return replay.line("# what " + o.scenario + " played; replay with") &&
         replay.line(command + " --scenario " + o.monkeyLog);
}

}  // namespace

int runHeadless(const Options& o) {
  scenario::Scenario script;
  std::string error;
  if (!scenario::load(o.scenario, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kScenarioError;
  }
  LineFile replay;
  if (!o.monkeyLog.empty() && !startReplay(o, replay)) {
    std::fprintf(stderr, "atelier: --monkey-log: %s\n", replay.error().c_str());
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
      setup.replay = replay.isOpen() ? &replay : nullptr;
      setup.seed = o.seed;
      Runner runner(script, std::move(setup));
      result = runner.run();
      if (o.frameTimes) std::printf("%s\n", clock.summary().c_str());
    }
    startup.logTotals();
    // Closed inside the block because the file is reached through the session, which ends with it.
    if (!closeOutput("--events", session.events().file())) result = kScenarioError;
  }
  renderer->setOverlay(nullptr);
  // The director outlives this function while the renderer does not, so no pointer to it may stay
  // behind.
  director.setRenderer(nullptr);
  director.setDrawEveryFrame(true);
  if (!closeOutput("--monkey-log", replay)) result = kScenarioError;
  return result;
}

}  // namespace host
