/*
 * Offers touches, keys and accelerometer samples to the registered listeners. For a press, key or
 * sample, ordered() builds a sorted copy of the list that holds references, so callbacks may add
 * or remove listeners while it is walked: one removed meanwhile is skipped by its registered_
 * flag, and one added waits for the next event. Later events of a touch go straight to the
 * listeners that claimed it.
 */
#include "engine/events.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

void EventDispatcher::add(Listener* listener) {
  // Adding a registered listener again keeps its old place in the order; only the node or priority
  // set by the caller changes.
  if (!listener || listener->registered_) return;
  listener->registered_ = true;
  listener->order_ = nextOrder_++;
  listeners_.emplace_back(listener);
}

void EventDispatcher::addWithSceneGraphPriority(Listener* listener, Node* node) {
  if (!listener || !node) return;
  listener->node_ = node;
  add(listener);
}

void EventDispatcher::addWithFixedPriority(Listener* listener, int priority) {
  if (!listener) return;
  listener->node_ = nullptr;
  listener->fixedPriority_ = priority;
  add(listener);
}

void EventDispatcher::remove(Listener* listener) {
  if (!listener || !listener->registered_) return;
  listener->registered_ = false;
  RefPtr<Listener> keep(listener);  // a dispatch in progress may still hold it
  std::erase(listeners_, keep);
}

void EventDispatcher::removeListenersFor(Node* node) {
  // Collected first, since remove() erases from the list being walked.
  std::vector<RefPtr<Listener>> gone;
  for (auto& l : listeners_) {
    if (l->node_ == node) gone.push_back(l);
  }
  for (auto& l : gone)
    remove(l.get());
}

void EventDispatcher::removeAllListeners() {
  auto gone = std::move(listeners_);
  listeners_.clear();
  for (auto& l : gone)
    l->registered_ = false;
}

size_t EventDispatcher::listenerCount() const {
  return listeners_.size();
}

namespace {
// Draw order of every node of the running scene: children below 0 first, then the node, then
// the others, the way the renderer visits them.
void drawOrder(Node* node, std::unordered_map<const Node*, int>& order, int& next) {
  // Relies on children sorted by localZOrder(). With children at -1 and 2, the first gets 0, the
  // parent 1 and the last 2.
  const auto& kids = node->children();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
    drawOrder(kids[i].get(), order, next);
  order[node] = next++;
  for (; i < kids.size(); ++i)
    drawOrder(kids[i].get(), order, next);
}

bool inScene(const Node* node, const Node* scene) {
  while (node && node != scene)
    node = node->parent();
  // The walk stopped at the scene, so this asks whether the scene runs; with no scene it ends at
  // null and the answer is false.
  return node && node->isRunning();
}
}  // namespace

// Fixed priorities below 0, then the scene graph from the top down, then the other fixed ones.
template <class T>
std::vector<RefPtr<T>> EventDispatcher::ordered(Node* runningScene) const {
  std::unordered_map<const Node*, int> order;
  int next = 0;
  if (runningScene) drawOrder(runningScene, order, next);
  struct Entry {
    int band;
    long key;
    unsigned order;
    RefPtr<T> listener;
  };
  std::vector<Entry> entries;
  for (auto& l : listeners_) {
    auto* typed = dynamic_cast<T*>(l.get());
    if (!typed || !typed->enabled) continue;
    if (l->node_) {
      if (!inScene(l->node_, runningScene)) continue;
      // Negated, so that the node drawn last, on top, sorts first.
      entries.push_back({1, -static_cast<long>(order[l->node_]), l->order_, RefPtr<T>(typed)});
    } else {
      // Priority 0 counts with those after the scene graph.
      entries.push_back(
          {l->fixedPriority_ < 0 ? 0 : 2, l->fixedPriority_, l->order_, RefPtr<T>(typed)});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.band != b.band) return a.band < b.band;
    if (a.key != b.key) return a.key < b.key;
    return a.order > b.order;  // among equals the newest listener is asked first
  });
  std::vector<RefPtr<T>> out;
  for (auto& e : entries)
    out.push_back(e.listener);
  return out;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 location, Node* runningScene) {
  if (phase == TouchPhase::Began) {
    Touch t{id, location, location, location};
    touches_[id] = t;
    claims_.erase(id);
    for (auto& l : ordered<TouchListener>(runningScene)) {
      if (!l->registered_ || !l->onBegan) continue;
      if (!l->onBegan(t)) continue;
      // Without swallow the next listeners are asked too, so one touch can have several claimers.
      claims_[id].push_back(l);
      if (l->swallow) break;
    }
    return;
  }
  auto found = touches_.find(id);
  if (found == touches_.end()) return;  // a finger nobody saw go down
  found->second.previous = found->second.location;
  found->second.location = location;
  Touch t = found->second;
  // Copied, because a callback may clear claims_, and on the touch's last event the entry is
  // erased before the callbacks run.
  std::vector<RefPtr<TouchListener>> claimers;
  if (auto c = claims_.find(id); c != claims_.end()) claimers = c->second;
  if (phase != TouchPhase::Moved) {
    touches_.erase(id);
    claims_.erase(id);
  }
  for (auto& l : claimers) {
    // Only registration counts here: a listener disabled after claiming still hears the rest of
    // its touch.
    if (!l->registered_) continue;
    auto& fn = phase == TouchPhase::Moved   ? l->onMoved
               : phase == TouchPhase::Ended ? l->onEnded
                                            : l->onCancelled;
    if (fn) fn(t);
  }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed, Node* runningScene) {
  for (auto& l : ordered<KeyListener>(runningScene)) {
    if (!l->registered_) continue;
    auto& fn = pressed ? l->onPressed : l->onReleased;
    // A swallowing listener without a handler for this direction lets the key pass on.
    if (!fn) continue;
    fn(key);
    if (l->swallow) break;
  }
}

void EventDispatcher::dispatchAcceleration(const Acceleration& sample, Node* runningScene) {
  // Samples are dropped until the accelerometer is enabled.
  if (!accelerometer_) return;
  for (auto& l : ordered<AccelerationListener>(runningScene)) {
    if (l->registered_ && l->onSample) l->onSample(sample);
  }
}

}  // namespace engine
