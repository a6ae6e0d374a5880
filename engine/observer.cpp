#include "engine/observer.h"

namespace engine {
namespace {
Observer& current() {
  static Observer o;
  return o;
}
}  // namespace

void setObserver(Observer observer) {
  current() = std::move(observer);
}

void observe(std::string kind, std::string name, std::string detail) {
  if (current()) current()({std::move(kind), std::move(name), std::move(detail)});
}

}  // namespace engine
