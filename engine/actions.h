#pragma once
// The actions the game composes: waits, calls, sequences, parallel groups, endless repeats and
// the tweens of position, scale and opacity. Each factory returns a fresh action to pass to
// Node::runAction; an action runs on one node at a time.
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/action.h"

namespace engine {

using ActionPtr = RefPtr<Action>;
using FinitePtr = RefPtr<FiniteAction>;

FinitePtr delay(float seconds);
FinitePtr call(std::function<void()> fn);
// Runs the steps one after another; the time left by a finished step goes to the next, so a
// wait followed by a call fires on the frame the wait ends.
FinitePtr sequence(std::initializer_list<FinitePtr> steps);
FinitePtr sequence(std::vector<FinitePtr> steps);
// Runs the steps together; lasts as long as the longest.
FinitePtr spawn(std::initializer_list<FinitePtr> steps);
ActionPtr repeatForever(FinitePtr step);

FinitePtr moveTo(float seconds, Vec2 to);
FinitePtr moveBy(float seconds, Vec2 by);
FinitePtr scaleTo(float seconds, float scale);
FinitePtr scaleTo(float seconds, float sx, float sy);
FinitePtr fadeTo(float seconds, int opacity);
FinitePtr fadeIn(float seconds);
FinitePtr fadeOut(float seconds);

}  // namespace engine
