#pragma once
// Drives the actions and keyed callbacks of every running node that has any, once a frame.
// Nodes register and unregister themselves; the scheduler never owns them, but keeps each alive
// for the length of a frame so that a callback removing a node cannot pull it out from under it.
#include <cstddef>
#include <vector>

namespace engine {

class Node;

class Scheduler {
 public:
  static Scheduler& instance();

  // All actions first, then all keyed callbacks, each in the order nodes became active.
  void update(float dt);
  size_t activeCount() const;

  void add(Node* node);
  void remove(Node* node);

 private:
  std::vector<Node*> nodes_;  // null marks a node removed during an update
  bool updating_ = false;
};

}  // namespace engine
