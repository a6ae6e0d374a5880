/*
 * Passes each reported effect to one process-wide callback, or drops it when none is set.
 */
#include "engine/observer.h"

#include <set>
#include <utility>

namespace engine {
namespace {
Observer& current() {
  static Observer o;
  return o;
}

std::set<std::pair<std::string, std::string>>& missing() {
  static std::set<std::pair<std::string, std::string>> seen;
  return seen;
}
}  // namespace

void setObserver(Observer observer) {
  current() = std::move(observer);
}

void observe(std::string kind, std::string name, std::string detail) {
  if (current()) current()({std::move(kind), std::move(name), std::move(detail)});
}

void observeMissing(const std::string& name, const char* what) {
  // The pair is remembered even while no observer is set, so one installed later hears of it only
  // after forgetMissing.
  if (missing().emplace(name, what).second) observe("missing", name, what);
}

void forgetMissing() {
  missing().clear();
}

}  // namespace engine
