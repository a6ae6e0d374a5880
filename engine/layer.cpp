/*
 * Sets up a node of the design size and, on request, connects a touch listener to its virtual
 * handlers.
 */
#include "engine/layer.h"

#include "engine/director.h"

namespace engine {

Layer::Layer() {
  anchorIsPivotOnly_ = true;
  setAnchor({0.5f, 0.5f});
  setContentSize(Director::kDesignSize);
}

RefPtr<Layer> Layer::create() {
  return createInit<Layer>();
}

}  // namespace engine

namespace engine {

RefPtr<TouchListener> Layer::routeTouches(bool swallow) {
  RefPtr<TouchListener> l = TouchListener::create();
  l->swallow = swallow;
  // The handlers capture a bare pointer, which does not keep the layer alive: the listener must
  // not fire after the layer is gone.
  l->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
  l->onMoved = [this](const Touch& t) { onTouchMoved(t); };
  l->onEnded = [this](const Touch& t) { onTouchEnded(t); };
  l->onCancelled = [this](const Touch& t) { onTouchCancelled(t); };
  EventDispatcher::instance().addWithSceneGraphPriority(l.get(), this);
  return l;
}

}  // namespace engine
