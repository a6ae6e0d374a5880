#include "engine/action.h"

#include <algorithm>

namespace engine {

void Action::start(Node* target) {
  target_ = target;
  done_ = false;
  stopped_ = false;
}

void Action::stop() {
  stopped_ = true;
  target_ = nullptr;
}

void FiniteAction::start(Node* target) {
  Action::start(target);
  elapsed_ = 0;
}

float FiniteAction::step(float dt) {
  if (done_ || stopped_) return dt;
  elapsed_ += dt;
  // Frames of 1/30 s do not add up exactly to a decimal duration: treat a hair short as done.
  bool finished = elapsed_ + 1e-5f >= duration_;
  update(finished ? 1.0f : elapsed_ / duration_);
  if (!finished || stopped_) return 0;
  done_ = true;
  return std::max(0.0f, elapsed_ - duration_);
}

}  // namespace engine
