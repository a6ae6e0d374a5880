#pragma once
// Listeners and the dispatcher of touches, keys and accelerometer samples.
//
// Touch listeners take touches one by one: the first listener whose `onBegan` returns true
// claims the touch and alone among those below it receives its moves, end or cancel when it
// swallows. Listeners tied to a node (scene-graph priority) are asked top-most in draw order
// first, and only while their node is in the running scene; listeners with a fixed priority are
// asked in ascending priority, those below 0 before the scene graph, the others after it.
// Listeners may be added or removed, all of them included, from inside any callback.
#include <functional>
#include <map>
#include <vector>

#include "engine/node.h"
#include "engine/touch.h"

namespace engine {

class Listener : public Ref {
 public:
  bool enabled = true;
  bool isRegistered() const { return registered_; }
  Node* node() const { return node_; }

 private:
  friend class EventDispatcher;
  Node* node_ = nullptr;  // scene-graph listeners: not owned, unregistered when it dies
  int fixedPriority_ = 0;
  bool registered_ = false;
  unsigned order_ = 0;
};

class TouchListener : public Listener {
 public:
  static RefPtr<TouchListener> create() { return RefPtr<TouchListener>(new TouchListener); }
  bool swallow = false;
  std::function<bool(const Touch&)> onBegan;
  std::function<void(const Touch&)> onMoved, onEnded, onCancelled;
};

class KeyListener : public Listener {
 public:
  static RefPtr<KeyListener> create() { return RefPtr<KeyListener>(new KeyListener); }
  // A swallowing listener that handles a key keeps it from every listener after it (a panel
  // over the screen that the back key closes, rather than the screen below).
  bool swallow = false;
  std::function<void(KeyCode)> onPressed, onReleased;
};

class AccelerationListener : public Listener {
 public:
  static RefPtr<AccelerationListener> create() {
    return RefPtr<AccelerationListener>(new AccelerationListener);
  }
  std::function<void(const Acceleration&)> onSample;
};

class EventDispatcher {
 public:
  static EventDispatcher& instance();

  void addWithSceneGraphPriority(Listener* listener, Node* node);
  void addWithFixedPriority(Listener* listener, int priority);
  void remove(Listener* listener);
  void removeListenersFor(Node* node);
  void removeAllListeners();
  size_t listenerCount() const;

  // Dispatch needs the running scene for draw order; the director passes it in.
  void dispatchTouch(TouchPhase phase, int id, Vec2 location, Node* runningScene);
  void dispatchKey(KeyCode key, bool pressed, Node* runningScene);
  void dispatchAcceleration(const Acceleration& sample, Node* runningScene);

  // Enabling the accelerometer is remembered; the desktop has no source of samples.
  void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
  bool accelerometerEnabled() const { return accelerometer_; }

  // Forgets every claimed touch (the scene under them went away).
  void cancelClaims() {
    claims_.clear();
    touches_.clear();
  }

 private:
  void add(Listener* listener);
  template <class T>
  std::vector<RefPtr<T>> ordered(Node* runningScene) const;

  std::vector<RefPtr<Listener>> listeners_;
  std::map<int, std::vector<RefPtr<TouchListener>>> claims_;  // touch id -> claimers in order
  std::map<int, Touch> touches_;
  unsigned nextOrder_ = 0;
  bool accelerometer_ = false;
};

}  // namespace engine
