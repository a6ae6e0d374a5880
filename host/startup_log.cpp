/*
 * Measures start-up on a steady clock first read at static initialisation. frameShown() logs two
 * milestones at most once each, the first frame and the main menu's first frame; logTotals() can
 * report the running totals whenever it is called.
 */
#include "host/startup_log.h"

#include <chrono>

#include "engine/director.h"
#include "engine/log.h"

namespace host {
namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point kProcessStart = Clock::now();
const char* const kMenu = "MainMenu";
}  // namespace

double msSinceStart() {
  return std::chrono::duration<double, std::milli>(Clock::now() - kProcessStart).count();
}

void StartupLog::frameShown() {
  auto& director = engine::Director::instance();
  if (first_) {
    first_ = false;
    engine::log("%s: first frame %s %.1f ms after start", host_, shown_, msSinceStart());
  }
  const engine::Scene* shown = director.shownScene();
  // lastShown_ is only compared, not followed, so it does no harm if that scene has since been
  // destroyed.
  if (menuSeen_ || shown == lastShown_) return;
  lastShown_ = shown;  // the name is looked up only when the scene on screen changes
  // A change to another scene, or to none, is remembered above but logs nothing.
  if (!shown || shown->screenName() != kMenu) return;
  menuSeen_ = true;
  engine::log("%s: first frame of the main menu %s %.1f ms after start, at %.3f s of game time",
              host_, shown_, msSinceStart(), director.time());
}

void StartupLog::logTotals() const {
  auto& director = engine::Director::instance();
  engine::log("%s: %lu frames, %.3f s of game time, %.1f ms after start", host_, director.frames(),
              director.time(), msSinceStart());
}

}  // namespace host
