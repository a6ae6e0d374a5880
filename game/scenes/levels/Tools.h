#pragma once
// What most level steps are made of, written once: a tool carried by the finger and whether it is
// over a drop area or a dirt spot. Rubbing the dirt away is WipeZones' work.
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
