/*
 * Looks up nodes by name path, tests whether two nodes' rectangles meet, and moves a tool that
 * pickUp() takes and returnHome() lets go.
 */
#include "game/scenes/levels/Tools.h"

#include "engine/actions.h"

engine::Node* childAt(engine::Node* from, std::initializer_list<const char*> path) {
  for (const char* name : path)
    from = from ? from->childByName(name) : nullptr;
  return from;
}

void playOn(engine::Timeline* timeline, const std::string& animation, bool loop) {
  if (timeline) timeline->play(animation, loop);
}

engine::Rect worldBox(const engine::Node* node) {
  return node->worldBoundingBox();
}

bool overlaps(const engine::Node* a, const engine::Node* b) {
  return a && b && worldBox(a).intersects(worldBox(b));
}

void DragTool::pickUp(engine::Node* node) {
  tool = node;
  if (tool) home = tool->position();
}

void DragTool::follow(engine::Vec2 world) {
  // Positions are relative to the parent, so the world point is converted first; a tool without a
  // parent stays put.
  if (tool && tool->parent()) tool->setPosition(tool->parent()->toNodeSpace(world));
}

void DragTool::returnHome(float seconds) {
  if (!tool) return;
  if (seconds <= 0) {
    tool->setPosition(home);
  } else {
    tool->runAction(engine::moveTo(seconds, home));
  }
  // Letting go at once means follow() cannot pull against the running move.
  tool = nullptr;
}
