/*
 * Bends the progress of an action: wrap() puts an Ease around an inner action, and each update
 * before the end goes through a curve on its way to that inner action.
 */
#include "engine/ease.h"

namespace engine {

float easeCubicInOut(float t) {
  t *= 2;
  if (t < 1) return 0.5f * t * t * t;
  t -= 2;
  return 0.5f * (t * t * t + 2);
}

// At t = 0.25 the first half gives about -0.1, and at 0.75 the second gives about 1.1.
float easeBackInOut(float t) {
  const float s = 1.70158f * 1.525f;
  t *= 2;
  if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
  t -= 2;
  return (t * t * ((s + 1) * t + s)) / 2 + 1;
}

// Four parabolas that meet at 1: at t = 1 / 2.75 the first gives 1, and the second gives 0.25 +
// 0.75.
static float bounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

float easeBounceIn(float t) {
  return 1 - bounceOut(1 - t);
}

namespace {

class Ease : public FiniteAction {
 public:
  Ease(FinitePtr inner, float (*curve)(float))
      : FiniteAction(inner->duration()), inner_(std::move(inner)), curve_(curve) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    inner_->start(target);
  }
  void stop() override {
    inner_->stop();
    FiniteAction::stop();
  }
  // Ends on exactly 1, whatever rounding the curve leaves.
  void update(float t) override { inner_->update(t >= 1 ? 1.0f : curve_(t)); }

 private:
  FinitePtr inner_;
  float (*curve_)(float);
};

FinitePtr wrap(FinitePtr inner, float (*curve)(float)) {
  // The Ease constructor reads the inner action's duration, so null must stop here.
  if (!inner) return nullptr;
  return FinitePtr(new Ease(std::move(inner), curve));
}

}  // namespace

FinitePtr cubicInOut(FinitePtr inner) {
  return wrap(std::move(inner), easeCubicInOut);
}
FinitePtr backInOut(FinitePtr inner) {
  return wrap(std::move(inner), easeBackInOut);
}
FinitePtr bounceIn(FinitePtr inner) {
  return wrap(std::move(inner), easeBounceIn);
}

}  // namespace engine
