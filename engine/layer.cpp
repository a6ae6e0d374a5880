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
