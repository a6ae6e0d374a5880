/*
 * Keeps the scene graph: a node holds its children by counted reference and its parent by a bare
 * pointer. Adding, removing and reordering keep the children sorted and bump a shared revision.
 * Enter and exit calls pass down the tree, and updateActivity() registers a node with the
 * Scheduler while it is running and has actions or schedules. Callbacks may change these lists, so
 * the enter, exit and update loops work on copies or look entries up again.
 */
#include "engine/node.h"

#include <algorithm>
#include <deque>

#include "engine/action.h"
#include "engine/events.h"
#include "engine/scheduler.h"

namespace engine {
namespace {
unsigned revision = 0;
}

unsigned Node::treeRevision() {
  return revision;
}

Node::Node() = default;

Node::~Node() {
  EventDispatcher::instance().removeListenersFor(this);
  if (inScheduler_) Scheduler::instance().remove(this);
  for (auto& a : actions_)
    a->stop();
  // A child may outlive this node through another reference, so its back pointer must not dangle.
  for (auto& c : children_)
    c->parent_ = nullptr;
}

RefPtr<Node> Node::create() {
  return createInit<Node>();
}

// --- tree ---

void Node::placeChild(Node* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  // The erase below may drop the last reference to the child, so hold one until it is back in the
  // list.
  RefPtr<Node> keep(child);
  if (it != children_.end()) children_.erase(it);
  // upper_bound puts the child after its equals: with z values 0, 0, 1 a new 0 lands at index 2,
  // drawn above the other zeros.
  auto at = std::upper_bound(children_.begin(), children_.end(), child->localZ_,
                             [](int z, const RefPtr<Node>& c) { return z < c->localZ_; });
  children_.insert(at, keep);
  ++revision;
}

void Node::addChild(const RefPtr<Node>& child, int localZ) {
  // A child that already has a parent is left where it is; it must be removed there first.
  if (!child || child->parent_ || child == this) return;
  child->localZ_ = localZ;
  child->parent_ = this;
  placeChild(child.get());
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::addChild(const RefPtr<Node>& child, int localZ, const std::string& name) {
  if (child) child->setName(name);
  addChild(child, localZ);
}

void Node::removeChild(Node* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  RefPtr<Node> keep(child);  // onExit may drop the last other reference
  if (child->running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  // The exit calls may have changed the list and made the iterator invalid, so search again.
  it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->parent_ = nullptr;
  ++revision;
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

// Reads the list anew each round, so a child that leaves or arrives during another's onExit is
// handled too.
void Node::removeAllChildren() {
  while (!children_.empty())
    removeChild(children_.back().get());
}

Node* Node::childByName(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  return nullptr;
}

Node* Node::findByName(std::string_view name) const {
  std::deque<const Node*> queue{this};
  while (!queue.empty()) {
    const Node* n = queue.front();
    queue.pop_front();
    for (auto& c : n->children_) {
      if (c->name_ == name) return c.get();
      queue.push_back(c.get());
    }
  }
  return nullptr;
}

// --- transform ---

void Node::setPosition(Vec2 p) {
  position_ = p;
}
void Node::setAnchor(Vec2 a) {
  anchor_ = a;
}
void Node::setContentSize(Size s) {
  size_ = s;
}
void Node::setScale(float sx, float sy) {
  scaleX_ = sx, scaleY_ = sy;
}
void Node::setRotation(float degrees) {
  rotation_ = degrees;
}
void Node::setOpacity(int o) {
  opacity_ = std::clamp(o, 0, 255);
}

void Node::setLocalZOrder(int z) {
  if (localZ_ == z) return;
  localZ_ = z;
  if (parent_) parent_->placeChild(this);
}

Affine Node::nodeToParent() const {
  Vec2 pivot{anchor_.x * size_.width, anchor_.y * size_.height};
  // With size 100x50, anchor (0.5, 0.5) and position (200, 100), the pivot is (50, 25). Unscaled
  // and unrotated, the content's corner lands at (150, 75), or at (200, 100) when the anchor is
  // only a pivot.
  Vec2 at = anchorIsPivotOnly_ ? position_ + pivot : position_;
  return Affine::translation(at.x, at.y) * Affine::rotation(rotation_) *
         Affine::scaling(scaleX_, scaleY_) * Affine::translation(-pivot.x, -pivot.y);
}

Affine Node::nodeToWorld() const {
  Affine t = nodeToParent();
  for (const Node* p = parent_; p; p = p->parent_)
    t = p->nodeToParent() * t;
  return t;
}

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible_) return false;
  }
  return true;
}

// --- running state ---

void Node::onEnter() {
  running_ = true;
  updateActivity();
  std::vector<RefPtr<Node>> kids = children_;
  for (auto& c : kids) {
    // An earlier sibling's onEnter may have removed this child or already started it; the checks
    // avoid entering it wrongly or twice.
    if (c->parent_ == this && !c->running_) c->onEnter();
  }
}

void Node::onEnterTransitionDidFinish() {
  std::vector<RefPtr<Node>> kids = children_;
  for (auto& c : kids) {
    if (c->parent_ == this) c->onEnterTransitionDidFinish();
  }
}

void Node::onExitTransitionDidStart() {
  std::vector<RefPtr<Node>> kids = children_;
  for (auto& c : kids) {
    if (c->parent_ == this) c->onExitTransitionDidStart();
  }
}

void Node::onExit() {
  std::vector<RefPtr<Node>> kids = children_;
  for (auto& c : kids) {
    if (c->parent_ == this && c->running_) c->onExit();
  }
  // Children leave before their parent. Actions and schedules are kept, so they carry on at the
  // next onEnter.
  running_ = false;
  updateActivity();
}

void Node::updateActivity() {
  bool want = running_ && hasWork();
  // inScheduler_ mirrors the registration, so add and remove are called only on a change.
  if (want == inScheduler_) return;
  inScheduler_ = want;
  if (want) {
    Scheduler::instance().add(this);
  } else {
    Scheduler::instance().remove(this);
  }
}

// --- actions ---

Action* Node::runAction(const RefPtr<Action>& action) {
  if (!action) return nullptr;
  actions_.push_back(action);
  action->start(this);
  updateActivity();
  return action.get();
}

void Node::stopAllActions() {
  // Empty the member list before calling stop(), so that an action started from there is not swept
  // away with the old ones.
  auto dropped = std::move(actions_);
  actions_.clear();
  for (auto& a : dropped)
    a->stop();
  updateActivity();
}

void Node::stopAction(Action* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return;
  RefPtr<Action> keep = *it;
  actions_.erase(it);
  keep->stop();
  updateActivity();
}

size_t Node::runningActionCount() const {
  return actions_.size();
}

void Node::updateActions(float dt) {
  // Actions started during this frame wait for the next one: iterate over a copy.
  std::vector<RefPtr<Action>> current = actions_;
  for (auto& a : current) {
    // A step earlier in this loop may have stopped this action or given it to another node.
    if (a->isStopped() || a->target() != this) continue;
    a->step(dt);
    if (a->isDone()) stopAction(a.get());
  }
  updateActivity();
}

// --- keyed callbacks ---

void Node::schedule(Callback fn, const std::string& key, float interval) {
  unschedule(key);
  // The fresh id tells this entry from an older one with the same key, which updateSchedules may
  // still have in its due list.
  schedules_.push_back({key, std::move(fn), interval, 0, false, ++scheduleIds_});
  updateActivity();
}

void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
  unschedule(key);
  schedules_.push_back({key, [f = std::move(fn)](float) { f(); }, delay, 0, true, ++scheduleIds_});
  updateActivity();
}

void Node::unschedule(const std::string& key) {
  std::erase_if(schedules_, [&](const Schedule& s) { return s.key == key; });
  updateActivity();
}

void Node::unscheduleAll() {
  schedules_.clear();
  updateActivity();
}

bool Node::isScheduled(const std::string& key) const {
  return std::any_of(schedules_.begin(), schedules_.end(),
                     [&](const Schedule& s) { return s.key == key; });
}

void Node::updateSchedules(float dt) {
  std::vector<unsigned> due;
  for (auto& s : schedules_) {
    s.elapsed += dt;
    // The small slack lets a sum of frame times that falls just short of the interval through
    // rounding still count as due.
    if (s.elapsed + 1e-5f >= s.interval) due.push_back(s.id);
  }
  // A callback may schedule or unschedule others: look each due one up again before calling it.
  for (unsigned id : due) {
    auto it = std::find_if(schedules_.begin(), schedules_.end(),
                           [id](const Schedule& s) { return s.id == id; });
    if (it == schedules_.end()) continue;
    float passed = it->elapsed;
    // Carry the excess over to keep the average rate: at interval 0.5 and elapsed 0.6 the callback
    // gets 0.6 and 0.1 remains. An entry fires at most once per update, so 1.2 leaves 0.7, due
    // again next frame.
    it->elapsed = it->interval > 0 ? std::max(0.0f, it->elapsed - it->interval) : 0;
    // Call a copy: the callback may unschedule itself or grow the list, which would destroy or
    // move the stored function while it runs.
    Callback fn = it->fn;
    if (it->once) schedules_.erase(it);
    fn(passed);
  }
  updateActivity();
}

}  // namespace engine
