#pragma once
// Actions: timed changes run on a node. An action belongs to the node that runs it; stopping the
// node's actions or destroying the node drops it. Callbacks inside actions may stop actions,
// remove nodes or switch scenes: every loop here re-checks whether it has been stopped.
#include "engine/node.h"
#include "engine/ref.h"

namespace engine {

class Action : public Ref {
 public:
  // Binds the action to its node and resets it to its beginning.
  virtual void start(Node* target);
  // Advances by dt seconds. Returns the time left over once the action has finished (0 while
  // it runs), so that a sequence can hand the rest of a frame to its next step.
  virtual float step(float dt) = 0;
  virtual void stop();
  bool isDone() const { return done_; }
  bool isStopped() const { return stopped_; }
  Node* target() const { return target_; }

 protected:
  Node* target_ = nullptr;  // not owned: the target owns the action
  bool done_ = false;
  bool stopped_ = false;
};

// An action with a fixed duration whose effect is a function of progress t (0 at start, 1 at the
// end). Eases feed it a reshaped t, which may leave [0, 1] for overshooting curves.
class FiniteAction : public Action {
 public:
  float duration() const { return duration_; }
  void start(Node* target) override;
  float step(float dt) override;
  virtual void update(float t) = 0;

 protected:
  explicit FiniteAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
  float duration_;
  float elapsed_ = 0;
};

}  // namespace engine
