#pragma once
// Particle effects of the screens: made from a particle file, restarted where a finger lands and
// stopped when it lifts. The engine draws no particle systems yet, so an effect is a plain node
// that holds its place in the tree and shows itself while it runs; these three calls are the one
// place that changes when the engine's systems arrive.
#include <string>

#include "engine/node.h"

// An effect named after the file's stem ("particles/click.plist" gives "click"), stopped.
engine::RefPtr<engine::Node> createParticle(const std::string& file);
void restartParticle(engine::Node* particle);
void stopParticle(engine::Node* particle);
