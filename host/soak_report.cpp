/*
 * Collects a soak's measurements by screen name and by level, and prints them at the end. frame()
 * starts an entry and remembers its screen, so that addToLastFrame() can extend that same entry
 * with drawing time.
 */
#include "host/soak_report.h"

#include <algorithm>
#include <cmath>

namespace host {

void SoakReport::frame(const std::string& screen, double ms, double cpuMs) {
  // Adding other screens does not move a std::map's elements, so this pointer stays valid.
  last_ = &screens_[screen];
  last_->ms.push_back(static_cast<float>(ms));
  last_->lastCpuMs = static_cast<float>(cpuMs);
  last_->maxCpuMs = std::max(last_->maxCpuMs, last_->lastCpuMs);
}

void SoakReport::addToLastFrame(double ms, double cpuMs) {
  // Drawing before the first frame has no entry to join and is dropped.
  if (!last_ || last_->ms.empty()) return;
  last_->ms.back() += static_cast<float>(ms);
  last_->lastCpuMs += static_cast<float>(cpuMs);
  last_->maxCpuMs = std::max(last_->maxCpuMs, last_->lastCpuMs);
}

void SoakReport::step(const LevelStep& s) {
  // Level 0 is left out of the report.
  if (s.level == 0) return;
  LevelStep& deepest = deepest_[s.level];
  // On a tie the step seen first stays.
  if (s.step > deepest.step) deepest = s;
}

unsigned long SoakReport::gestures(const std::string& screen) const {
  // Looked up with find(), so asking about an unknown screen gives 0 and adds no row.
  auto it = screens_.find(screen);
  return it == screens_.end() ? 0 : it->second.gestures;
}

void SoakReport::print(std::FILE* out, const std::string& target) const {
  std::fprintf(out,
               "soak: %s: brought back %lu times by a tap, %lu by its route, %lu by a restart\n",
               target.c_str(), back_[kTap], back_[kRoute], back_[kRestart]);
  for (const auto& [name, screen] : screens_) {
    // A copy, since nth_element() below reorders it.
    std::vector<float> ms = screen.ms;
    float max = 0, p99 = 0;
    if (!ms.empty()) {
      // Nearest rank: 99 % of the frames took this long or less.
      size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1;
      // With 150 frames, 148.5 rounds up to 149, so the rank is 148, the second longest time.
      std::nth_element(ms.begin(), ms.begin() + rank, ms.end());
      p99 = ms[rank];
      max = *std::max_element(ms.begin(), ms.end());
    }
    std::fprintf(out,
                 "soak: screen %s: %lu gestures, %zu frames, max %.1f ms, p99 %.1f ms, "
                 "max own CPU %.1f ms\n",
                 name.c_str(), screen.gestures, ms.size(), max, p99, screen.maxCpuMs);
  }
  for (const auto& [level, s] : deepest_) {
    std::fprintf(out, "soak: level %d: deepest step %d of %d (%s)\n", level, s.step, s.steps,
                 s.name.c_str());
  }
}

}  // namespace host
