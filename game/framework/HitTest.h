#pragma once
// The screens' hit test: a touch (world space) against a node's bounding box, both taken in the
// node's parent's space, so that a touch on a panel is judged in the panel's own space.
#include "engine/node.h"

inline bool hitsNode(const engine::Node* node, engine::Vec2 world) {
  return node && node->parent() && node->boundingBox().contains(node->parent()->toNodeSpace(world));
}
