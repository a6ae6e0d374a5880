#pragma once
// The level scenes by number: 1 room cleaning, 2 measurement, 3 dress cleaning, 4 boy dress
// making, 5 truck cleaning, 6 treatment, 7 cat.
#include <functional>
#include <string>

#include "engine/scene.h"

// A new scene of level n, or null for a number that names no level (or a level not yet built).
engine::RefPtr<engine::Scene> createLevelScene(int n);

// Tests put their own scenes in place of the levels, to see which level the screens around them
// ask for; an empty function puts the real levels back.
using LevelSceneFactory = std::function<engine::RefPtr<engine::Scene>(int n)>;
void setLevelSceneFactory(LevelSceneFactory factory);

// How far the level running in a scene has got. Steps count from 1 (the intro) in the order of
// play; the last one, `steps`, is the level-end popup (level 7 has none). Between two steps, while
// the next one's animation plays, the step is still the one before.
struct LevelStep {
  int level = 0;  // 0: the scene runs no level
  int step = 0;
  int steps = 0;
  std::string name;
};
LevelStep levelStep(const engine::Scene* scene);
