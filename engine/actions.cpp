/*
 * Implements waits, calls, groups, repeats and tweens as private classes behind factory functions.
 * Progress reaches each finite action through update(t), where 1 is the end; a group turns its own
 * t into seconds and then into each step's progress. start() has to come before update(), because
 * it stores the target and the values a tween begins from. A step can run game code that stops the
 * whole action, so groups check stopped_ before going on to another step.
 */
#include "engine/actions.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

class Delay : public FiniteAction {
 public:
  explicit Delay(float d) : FiniteAction(d) {}
  void update(float) override {}
};

class Call : public FiniteAction {
 public:
  explicit Call(std::function<void()> fn) : FiniteAction(0), fn_(std::move(fn)) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    // Cleared on each start, so a call inside a repeat fires again every round.
    called_ = false;
  }
  void update(float t) override {
    // Spawn keeps sending 1 to a step that has ended, so reaching the end must count once per
    // start.
    if (t < 1 || called_) return;
    // Set before the call, so an update re-entered from fn_ cannot fire it twice.
    called_ = true;
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
  bool called_ = false;
};

float total(const std::vector<FinitePtr>& steps) {
  float d = 0;
  for (auto& s : steps)
    d += s->duration();
  return d;
}

class Sequence : public FiniteAction {
 public:
  // The base is initialised before steps_, so total() still reads the full list before it is
  // moved.
  explicit Sequence(std::vector<FinitePtr> steps)
      : FiniteAction(total(steps)), steps_(std::move(steps)) {}

  void start(Node* target) override {
    FiniteAction::start(target);
    current_ = 0;
    started_ = false;
  }
  void stop() override {
    // Earlier steps have already had their final update and later ones have not started, so only
    // the current one needs stopping.
    if (current_ < steps_.size() && started_) steps_[current_]->stop();
    FiniteAction::stop();
  }
  // Steps start lazily, when their turn comes, so a move-by starts from where the node is then.
  void update(float t) override {
    // With steps of 1 s and 2 s, t = 0.5 gives now = 1.5: the first step is finished with 1, then
    // the second starts and gets 0.5 / 2 = 0.25.
    float now = t * duration_;
    float begin = 0;
    for (size_t i = 0; i < current_; ++i)
      begin += steps_[i]->duration();
    while (current_ < steps_.size() && !stopped_) {
      FiniteAction& s = *steps_[current_];
      if (!started_) {
        // Progress can fall back between updates, and then the next step waits. At t = 1 rounding
        // cannot hold it back.
        if (now + 1e-5f < begin && t < 1) return;
        s.start(target_);
        started_ = true;
      }
      float end = begin + s.duration();
      // The small margin absorbs rounding in the summed durations. It also makes a zero-length
      // step finish in the pass that starts it, so the division below never sees zero.
      bool finished = t >= 1 || now + 1e-5f >= end;
      s.update(finished ? 1.0f : (now - begin) / s.duration());
      if (!finished) return;
      begin = end;
      // Advanced only after the update, so a stop() called from within it still finds this step.
      ++current_;
      started_ = false;
      // A step that took the node out of the running scene pauses the rest until it is back.
      if (target_ && !target_->isRunning()) return;
    }
  }

 private:
  std::vector<FinitePtr> steps_;
  size_t current_ = 0;
  bool started_ = false;
};

class Spawn : public FiniteAction {
 public:
  explicit Spawn(std::vector<FinitePtr> steps) : FiniteAction(longest(steps)), steps_(steps) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    // Every step starts before any is updated, so tweens placed directly in the group read the
    // node as it was beforehand.
    for (auto& s : steps_)
      s->start(target);
  }
  void stop() override {
    for (auto& s : steps_)
      s->stop();
    FiniteAction::stop();
  }
  // The longest steps follow t as it is (an ease may overshoot); shorter ones stop at their end.
  void update(float t) override {
    float now = t * duration_;
    for (size_t i = 0; i < steps_.size() && !stopped_; ++i) {
      FiniteAction& s = *steps_[i];
      if (s.duration() >= duration_) {
        s.update(t);
      } else {
        // In a 2 s group at t = 0.75, now is 1.5, so a 1 s step is held at 1. A zero-length step
        // gets 1 at once instead of dividing by zero.
        s.update(s.duration() <= 0 ? 1.0f : std::min(1.0f, now / s.duration()));
      }
    }
  }

 private:
  static float longest(const std::vector<FinitePtr>& steps) {
    float d = 0;
    for (auto& s : steps)
      d = std::max(d, s->duration());
    return d;
  }
  std::vector<FinitePtr> steps_;
};

class RepeatForever : public Action {
 public:
  explicit RepeatForever(FinitePtr step) : step_(std::move(step)) {}
  void start(Node* target) override {
    Action::start(target);
    step_->start(target);
  }
  void stop() override {
    step_->stop();
    Action::stop();
  }
  // Time left by a finished round goes into the next: a 0.3 s step given 1 s completes three
  // rounds and enters a fourth with about 0.1 s.
  float step(float dt) override {
    // A step of zero length would spin forever: repeat it at most once a frame.
    for (int guard = 0; guard < 1000 && !stopped_; ++guard) {
      float left = step_->step(dt);
      if (!step_->isDone() || stopped_) break;
      if (step_->duration() <= 0) break;
      step_->start(target_);
      dt = left;
      if (dt <= 0) break;
    }
    // A zero-length step leaves the loop still done, so it is restarted here for the next frame.
    if (step_->isDone() && !stopped_) step_->start(target_);
    return 0;
  }

 private:
  FinitePtr step_;
};

class MoveTo : public FiniteAction {
 public:
  MoveTo(float d, Vec2 to, bool relative) : FiniteAction(d), to_(to), relative_(relative) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->position();
    // A relative move already holds its offset. Otherwise, going from x = 10 to x = 30 gives a
    // delta of 20, and t = 0.5 lands on 20.
    delta_ = relative_ ? to_ : to_ - from_;
  }
  void update(float t) override {
    if (target_) target_->setPosition(from_ + delta_ * t);
  }

 private:
  Vec2 to_, from_, delta_;
  bool relative_;
};

class ScaleTo : public FiniteAction {
 public:
  ScaleTo(float d, float sx, float sy) : FiniteAction(d), toX_(sx), toY_(sy) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
  }
  void update(float t) override {
    // t is not clamped, so an overshooting ease carries the scale past its goal and back.
    if (target_) target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
  }

 private:
  float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class FadeTo : public FiniteAction {
 public:
  FadeTo(float d, int to) : FiniteAction(d), to_(to) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->opacity();
  }
  void update(float t) override {
    // Rounded, not truncated: halfway from 255 to 0 is 127.5, which becomes 128.
    if (target_) target_->setOpacity(static_cast<int>(std::lround(from_ + (to_ - from_) * t)));
  }

 private:
  int to_, from_ = 255;
};

}  // namespace

FinitePtr delay(float seconds) {
  return FinitePtr(new Delay(seconds));
}
FinitePtr call(std::function<void()> fn) {
  return FinitePtr(new Call(std::move(fn)));
}
FinitePtr sequence(std::vector<FinitePtr> steps) {
  // The groups call their steps without a null check, so null entries must go before construction.
  std::erase(steps, nullptr);
  return FinitePtr(new Sequence(std::move(steps)));
}
FinitePtr sequence(std::initializer_list<FinitePtr> steps) {
  return sequence(std::vector<FinitePtr>(steps));
}
FinitePtr spawn(std::initializer_list<FinitePtr> steps) {
  std::vector<FinitePtr> v(steps);
  std::erase(v, nullptr);
  return FinitePtr(new Spawn(std::move(v)));
}
ActionPtr repeatForever(FinitePtr step) {
  if (!step) return nullptr;
  return ActionPtr(new RepeatForever(std::move(step)));
}
FinitePtr moveTo(float seconds, Vec2 to) {
  return FinitePtr(new MoveTo(seconds, to, false));
}
FinitePtr moveBy(float seconds, Vec2 by) {
  return FinitePtr(new MoveTo(seconds, by, true));
}
FinitePtr scaleTo(float seconds, float s) {
  return FinitePtr(new ScaleTo(seconds, s, s));
}
FinitePtr scaleTo(float seconds, float sx, float sy) {
  return FinitePtr(new ScaleTo(seconds, sx, sy));
}
FinitePtr fadeTo(float seconds, int opacity) {
  return FinitePtr(new FadeTo(seconds, opacity));
}
FinitePtr fadeIn(float seconds) {
  return fadeTo(seconds, 255);
}
FinitePtr fadeOut(float seconds) {
  return fadeTo(seconds, 0);
}

}  // namespace engine
