/*
 * Makes an effect node that starts hidden and switches it by visibility alone, so restarting one
 * that is already showing changes nothing. Null nodes are ignored.
 */
#include "game/framework/Particles.h"

#include "engine/sprite.h"

engine::RefPtr<engine::Node> createParticle(const std::string& file) {
  engine::RefPtr<engine::Node> particle = engine::Node::create();
  particle->setName(engine::fileStem(file));
  stopParticle(particle.get());
  return particle;
}

void restartParticle(engine::Node* particle) {
  if (particle) particle->setVisible(true);
}

void stopParticle(engine::Node* particle) {
  if (particle) particle->setVisible(false);
}
