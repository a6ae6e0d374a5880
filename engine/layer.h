#pragma once
// A full-screen node that screens derive from. Its touch, key and accelerometer handlers are
// virtual so that listeners can route events to the screen; by default they ignore them.
#include "engine/events.h"
#include "engine/node.h"
#include "engine/touch.h"

namespace engine {

class Layer : public Node {
 public:
  Layer();
  static RefPtr<Layer> create();

  // A one-by-one touch listener that hands this layer's touches to the handlers below, registered
  // with the layer's draw-order priority.
  RefPtr<TouchListener> routeTouches(bool swallow);

  virtual bool onTouchBegan(const Touch&) { return false; }
  virtual void onTouchMoved(const Touch&) {}
  virtual void onTouchEnded(const Touch&) {}
  virtual void onTouchCancelled(const Touch&) {}
  virtual void onKeyPressed(KeyCode) {}
  virtual void onKeyReleased(KeyCode) {}
  virtual void onAcceleration(const Acceleration&) {}
};

}  // namespace engine
