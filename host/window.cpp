/*
 * Plays the game in a desktop window, freely or driven by a scenario, and turns the outcome into
 * an exit code. The scenario is loaded before the window opens, the session is built on the open
 * window, and both modes advance through PacedWindow::frame(). The overlay and URL callbacks refer
 * to locals of runWindow, so no frame runs after the session's block and both are cleared before
 * returning.
 */
#include "host/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/director.h"
#include "engine/url.h"
#include "host/desktop_url.h"
#include "host/game_window.h"
#include "host/runner.h"
#include "host/session.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The desktop window keeps its own frame rate: it sleeps until each frame's time comes, and a
// machine that falls behind skips the frames it missed rather than racing to catch up.
class PacedWindow : public GameWindow {
 public:
  void frame() {
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(engine::Director::instance().frameInterval()));
    std::this_thread::sleep_until(next_);
    // With a 16 ms interval and a frame due at 100, waking at 105 makes the next due at 116.
    // Waking at 200 makes it 184, already past, so one frame follows at once and the rest are
    // dropped.
    next_ = std::max(next_ + interval, Clock::now() - interval);
    step();
  }

 private:
  Clock::time_point next_ = Clock::now();
};

}  // namespace

int runWindow(const Options& o) {
  scenario::Scenario script;
  std::string error;
  if (!o.scenario.empty() && !scenario::load(o.scenario, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kScenarioError;
  }
  PacedWindow window;
  if (!window.open(o.sizeGiven ? o.width : 480, o.sizeGiven ? o.height : 720)) return 1;
  window.setFrameTimes(o.frameTimes);
  DesktopUrlOpener urls;
  engine::setUrlOpener([&urls](const std::string& url) { return urls.open(url); });
  int result = 0;
  {
    // A phone's banner is about a tenth of its height; the window stands in for one.
    int banner = o.bannerHeight >= 0 ? o.bannerHeight : std::max(50, window.height() / 10);
    Session session(o, false, banner);
    window.renderer()->setOverlay(
        [&session](engine::Renderer& r) { session.platform().drawOverlay(r); });
    if (!session.ok() || !session.launch()) {
      result = kScenarioError;
    } else if (!o.scenario.empty()) {
      RunnerSetup setup;
      setup.renderer = window.renderer();
      setup.shotsDir = o.shots;
      setup.events = &session.events();
      setup.frame = [&] { window.frame(); };
      setup.closed = [&] { return window.closed(); };
      setup.restart = [&session] { return session.relaunch(); };
      setup.seed = o.seed;
      result = Runner(script, setup).run();
    } else {
      auto& director = engine::Director::instance();
      const std::string& broken = session.events().file().error();
      while (!window.closed() && !director.hasEnded() && broken.empty())
        window.frame();
      // Closing the window counts as success; the game's own code is used only when the director
      // ended. An events error overrides both.
      result = director.hasEnded() ? director.exitCode() : 0;
      if (!broken.empty()) {
        std::fprintf(stderr, "atelier: --events: %s\n", broken.c_str());
        result = kScenarioError;
      }
    }
    // Done inside the block because the session owns the events file; a failed close replaces even
    // a successful result.
    if (!closeOutput("--events", session.events().file())) result = kScenarioError;
  }
  window.renderer()->setOverlay(nullptr);
  engine::setUrlOpener(nullptr);
  return result;
}

}  // namespace host
