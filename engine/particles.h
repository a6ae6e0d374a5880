#pragma once
// A particle effect: an emitter node that gives birth to particles at a steady rate and moves,
// fades and resizes each over its life, as a particle file describes (particleconfig.h).
//
// Particles live in the parent's space at the point where they were born: moving the emitter
// leaves the earlier ones where they were, so a moving emitter draws a trail. They are drawn
// with the parent's transform (the emitter's own rotation and scale do not touch them).
//
// A system works only while it is in the running scene: it updates itself with the frame
// through a keyed callback, "particles", which it holds while it emits or has live particles.
// A new system is active: it starts emitting when it first runs. It never allocates once made:
// particles come from a pool of maxParticles.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/detail/particleconfig.h"
#include "engine/node.h"
#include "engine/renderer.h"

namespace engine {

struct Particle {
  Vec2 position;  // in the parent's space
  Vec2 origin;    // the emitter's position at birth (the centre of radial motion)
  Vec2 velocity;  // gravity mode, points per second
  float radialAccel = 0, tangentialAccel = 0;
  float angle = 0, degreesPerSecond = 0;  // radial mode: about the origin, counter-clockwise
  float radius = 0, radiusStart = 0, radiusEnd = 0;
  ParticleColor color, colorStart, colorEnd;
  float size = 0, sizeStart = 0, sizeEnd = 0;
  float rotation = 0, rotationStart = 0, rotationEnd = 0;
  float age = 0, life = 0;  // seconds
};

class ParticleSystem : public Node {
 public:
  // Never null: a missing or malformed file logs one line (file and reason) and yields an empty
  // system that emits nothing and accepts every call.
  static RefPtr<ParticleSystem> create(const std::string& file);
  // A system of a configuration made in code; `name` stands for the file in log lines.
  static RefPtr<ParticleSystem> create(const ParticleConfig& config, const std::string& name);
  ParticleSystem();

  // Restarts: clears the live particles and emits again for the configured duration.
  void resetSystem();
  // Stops emitting; live particles finish their lives.
  void stopSystem();
  // Emitting (an empty system never is).
  bool isActive() const { return active_; }
  size_t particleCount() const { return count_; }
  std::span<const Particle> particles() const { return {pool_.data(), count_}; }
  const ParticleConfig& config() const { return config_; }
  const std::string& file() const { return file_; }

  void draw(Renderer& renderer, const Affine& toDesign, float opacity) const override;

 private:
  void setup(const ParticleConfig& config, const std::string& file);
  void update(float dt);
  void emitDuring(float dt);
  void emit(Vec2 at, float age);
  void advance(Particle& p, float dt) const;
  void refreshLook(Particle& p) const;
  void removeAt(size_t i);
  void keepUpdating(bool on);
  float spread();  // -1..1
  ParticleColor randomColor(const ParticleColor& base, const ParticleColor& variance);

  ParticleConfig config_ = ParticleConfig::empty();
  std::string file_;
  std::vector<Particle> pool_;  // the live ones first
  size_t count_ = 0;
  mutable std::vector<BatchQuad> quads_;  // draw's buffer, one per pool slot
  bool active_ = false;
  bool fresh_ = true;  // no emission since the last restart: no trail from the old place
  float elapsed_ = 0, emitCounter_ = 0;
  Vec2 lastPosition_;
  uint64_t random_ = 0;
};

}  // namespace engine
