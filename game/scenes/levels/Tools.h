#pragma once
// The two rules most level steps are made of, written once: dragging a tool onto a drop area, and
// rubbing dirt away, where each move of the tool over a spot lowers that spot's opacity by one.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/timeline.h"

// The node at this path of child names below `from`, or null when any step is missing.
engine::Node* childAt(engine::Node* from, std::initializer_list<const char*> path);
// Plays an animation on a timeline that may be missing (content without it does nothing).
void playOn(engine::Timeline* timeline, const std::string& animation, bool loop = false);

// The node's content rectangle in world space, and whether two nodes' rectangles meet there
// (a dragged tool over a drop area or a dirt spot, whatever their parents).
engine::Rect worldBox(const engine::Node* node);
bool overlaps(const engine::Node* a, const engine::Node* b);

// A tool the finger carries: it follows the touch point (in its parent's space) and can go back
// to where it started.
class DragTool {
 public:
  // Picks the tool up; `home` is remembered from where it stands now.
  void pickUp(engine::Node* tool);
  // Moves the tool under the finger.
  void follow(engine::Vec2 world);
  // Sends the tool back to where it was picked up, over `seconds` (0: at once), and lets go.
  void returnHome(float seconds = 0.2f);
  // Lets go without moving it.
  void drop() { tool = nullptr; }
  bool carrying() const { return tool != nullptr; }

  engine::Node* tool = nullptr;  // not owned: a node of the level's tree
  engine::Vec2 home;
};

// A set of dirt spots rubbed by one tool.
class RubSpots {
 public:
  explicit RubSpots(std::vector<engine::Node*> spots = {}) : spots(std::move(spots)) {}
  // One move of the tool: every visible spot it overlaps that is not yet clean loses one step of
  // opacity. Returns how many spots were rubbed by this move.
  int rub(const engine::Node* tool, int step = 1);
  // True when every spot's opacity is below `threshold`.
  bool allBelow(int threshold) const;

  std::vector<engine::Node*> spots;  // not owned
  int moves = 0;                     // moves that rubbed at least one spot
};
