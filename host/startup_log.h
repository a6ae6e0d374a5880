#pragma once
// Start-up as the player meets it: logs the first frame a host shows and the first frame of the
// main menu, in milliseconds since the process started. The menu's line also gives the game
// time reached by then, which is the screens before it waiting on purpose (the gate and the
// splash): what the start itself costs is the difference.
namespace engine {
class Scene;
}

namespace host {

class StartupLog {
 public:
  // `host` begins each line ("window", "headless"); `shown` says what "first frame" means there.
  StartupLog(const char* host, const char* shown) : host_(host), shown_(shown) {}
  // Call after every frame the host has shown.
  void frameShown();
  // One line: frames run, the game time they covered, and the milliseconds since start.
  void logTotals() const;

 private:
  const char* host_;
  const char* shown_;
  bool first_ = true;
  bool menuSeen_ = false;
  const engine::Scene* lastShown_ = nullptr;
};

// Milliseconds since the process started (since this program's static initialisation).
double msSinceStart();

}  // namespace host
