#pragma once
// A finger on the screen, in design points (world space).
#include "engine/geometry.h"

namespace engine {

struct Touch {
  int id = 0;
  Vec2 location;       // where it is now
  Vec2 previous;       // where it was at the previous event
  Vec2 startLocation;  // where it went down
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

enum class KeyCode { Back, Other };

struct Acceleration {
  double x = 0, y = 0, z = 0, timestamp = 0;
};

}  // namespace engine
