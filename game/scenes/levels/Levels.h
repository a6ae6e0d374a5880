#pragma once
// The level scenes by number: 1 room cleaning, 2 measurement, 3 dress cleaning, 4 boy dress
// making, 5 truck cleaning, 6 treatment, 7 cat.
#include "engine/scene.h"

// A new scene of level n, or null for a number that names no level (or a level not yet built).
engine::RefPtr<engine::Scene> createLevelScene(int n);
