#pragma once
// The scene graph node: a named transform with children, actions and keyed callbacks.
//
// Position is where the node's anchor sits in its parent's space; the anchor is given as a
// fraction of the content size. Layers and scenes place their bottom-left corner at the position
// and use the anchor only as the pivot of scale and rotation.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Action;
class Renderer;

class Node : public Ref {
 public:
  static RefPtr<Node> create();
  Node();
  ~Node() override;
  // Second stage of create-and-initialise; a screen builds its content here.
  virtual bool init() { return true; }
  // Draws the node's own content (not its children). `toDesign` maps content space (0,0)-(size)
  // to design points; `opacity` (0..1) already includes every ancestor's. Plain nodes show nothing.
  virtual void draw(Renderer& /*renderer*/, const Affine& /*toDesign*/, float /*opacity*/) const {}

  // --- tree ---
  void addChild(const RefPtr<Node>& child, int localZ = 0);
  void addChild(const RefPtr<Node>& child, int localZ, const std::string& name);
  void removeChild(Node* child);
  void removeFromParent();
  void removeAllChildren();
  Node* parent() const { return parent_; }
  const std::vector<RefPtr<Node>>& children() const { return children_; }
  // Direct child with this name, or null.
  Node* childByName(std::string_view name) const;
  // Shallowest descendant (breadth-first, this node excluded) with this name, or null.
  Node* findByName(std::string_view name) const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- transform and look ---
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition({x, y}); }
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 a);
  Size contentSize() const { return size_; }
  void setContentSize(Size s);
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setScale(float s) { setScale(s, s); }
  void setScale(float sx, float sy);
  void setScaleX(float sx) { setScale(sx, scaleY_); }
  void setScaleY(float sy) { setScale(scaleX_, sy); }
  float rotation() const { return rotation_; }  // degrees, clockwise
  void setRotation(float degrees);
  bool isVisible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  int opacity() const { return opacity_; }  // 0..255; children are drawn multiplied by it
  void setOpacity(int o);
  int localZOrder() const { return localZ_; }
  void setLocalZOrder(int z);
  float globalZOrder() const { return globalZ_; }
  void setGlobalZOrder(float z) { globalZ_ = z; }

  // Maps this node's space to its parent's space / to world (design) space.
  Affine nodeToParent() const;
  Affine nodeToWorld() const;
  Vec2 toNodeSpace(Vec2 world) const { return nodeToWorld().inverse().apply(world); }
  Vec2 toWorldSpace(Vec2 local) const { return nodeToWorld().apply(local); }
  // The content rectangle in the parent's space (axis-aligned bounds).
  Rect boundingBox() const { return nodeToParent().applyToRect({{0, 0}, size_}); }
  // The content rectangle in world space.
  Rect worldBoundingBox() const { return nodeToWorld().applyToRect({{0, 0}, size_}); }
  // Visible itself and every ancestor visible.
  bool isVisibleInTree() const;

  // --- actions (run only while the node is in the running scene) ---
  Action* runAction(const RefPtr<Action>& action);
  void stopAllActions();
  void stopAction(Action* action);
  size_t runningActionCount() const;

  // --- keyed callbacks, called every `interval` seconds (0 = every frame) ---
  using Callback = std::function<void(float dt)>;
  void schedule(Callback fn, const std::string& key, float interval = 0);
  void scheduleOnce(std::function<void()> fn, float delay, const std::string& key);
  void unschedule(const std::string& key);
  void unscheduleAll();
  bool isScheduled(const std::string& key) const;

  // --- life in the running scene ---
  bool isRunning() const { return running_; }
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();

  // Called by the scheduler once a frame while running.
  void updateActions(float dt);
  void updateSchedules(float dt);
  bool hasWork() const { return !actions_.empty() || !schedules_.empty(); }

  // Counts changes of any tree's shape or order; the event dispatcher re-sorts when it moves.
  static unsigned treeRevision();

 protected:
  // Layers and scenes: the position is the bottom-left corner, the anchor only a pivot.
  bool anchorIsPivotOnly_ = false;

 private:
  friend class Scheduler;
  struct Schedule {
    std::string key;
    Callback fn;
    float interval = 0;
    float elapsed = 0;
    bool once = false;
    unsigned id = 0;
  };
  void placeChild(Node* child);
  void updateActivity();

  std::string name_;
  int tag_ = -1;
  Node* parent_ = nullptr;
  std::vector<RefPtr<Node>> children_;  // kept in draw order: local z, then insertion
  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  bool visible_ = true;
  int opacity_ = 255;
  int localZ_ = 0;
  float globalZ_ = 0;
  bool running_ = false;
  bool inScheduler_ = false;
  std::vector<RefPtr<Action>> actions_;
  std::vector<Schedule> schedules_;
  unsigned scheduleIds_ = 0;
};

}  // namespace engine
