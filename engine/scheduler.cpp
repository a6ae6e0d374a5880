/*
 * Updates a copy of the node list, so nodes added by a callback wait for the next update.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace engine {

void Scheduler::add(Node* node) {
  nodes_.push_back(node);
}

void Scheduler::remove(Node* node) {
  auto it = std::find(nodes_.begin(), nodes_.end(), node);
  if (it == nodes_.end()) return;
  if (updating_) {
    *it = nullptr;
  } else {
    nodes_.erase(it);
  }
}

size_t Scheduler::activeCount() const {
  return std::count_if(nodes_.begin(), nodes_.end(), [](Node* n) { return n != nullptr; });
}

void Scheduler::update(float dt) {
  bool outer = !updating_;
  updating_ = true;
  std::vector<RefPtr<Node>> frame(nodes_.begin(), nodes_.end());
  for (auto& n : frame) {
    // The copy still holds nodes removed since it was taken, hence the flag test.
    if (n && n->inScheduler_) n->updateActions(dt);
  }
  for (auto& n : frame) {
    if (n && n->inScheduler_) n->updateSchedules(dt);
  }
  // An update nested in a callback leaves the null slots for the outermost one to erase.
  if (outer) {
    updating_ = false;
    std::erase(nodes_, nullptr);
  }
}

}  // namespace engine
