#pragma once
// What a monkey run measured: the gestures spent and the frames run on each screen with the time
// each frame took (stepping plus any drawing after it), on the wall clock and in the game's own
// CPU time (a loaded machine stretches the first but not the second), how often the game had to be
// brought back, and the deepest step each level reached. Printed as "soak:" lines when the run
// ends.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/scenes/levels/Levels.h"

namespace host {

class SoakReport {
 public:
  void gesture(const std::string& screen) { ++screens_[screen].gestures; }
  // A frame that started on `screen` and took `ms`, `cpuMs` of it the game's own work.
  void frame(const std::string& screen, double ms, double cpuMs);
  // Drawing after the last frame is part of that frame.
  void addToLastFrame(double ms, double cpuMs);
  // Keeps the deepest step seen of each level.
  void step(const LevelStep& s);
  // The game had left the screen under soak and was brought back by one of these.
  enum Way { kTap, kRoute, kRestart };
  void broughtBack(Way way) { ++back_[way]; }

  unsigned long gestures(const std::string& screen) const;
  const std::map<int, LevelStep>& deepest() const { return deepest_; }
  void print(std::FILE* out, const std::string& target) const;

 private:
  struct Screen {
    unsigned long gestures = 0;
    std::vector<float> ms;
    float lastCpuMs = 0, maxCpuMs = 0;  // the last frame's own CPU time, and the longest
  };
  std::map<std::string, Screen> screens_;
  Screen* last_ = nullptr;
  std::map<int, LevelStep> deepest_;
  unsigned long back_[3] = {};
};

}  // namespace host
