#pragma once
// Eases reshape the progress of a finite action. The curves are the usual ones of the content
// tools, so that code and timelines move alike.
#include "engine/actions.h"

namespace engine {

float easeCubicInOut(float t);
float easeBackInOut(float t);  // overshoots slightly below 0 and above 1
float easeBounceIn(float t);

FinitePtr cubicInOut(FinitePtr inner);
FinitePtr backInOut(FinitePtr inner);
FinitePtr bounceIn(FinitePtr inner);

}  // namespace engine
