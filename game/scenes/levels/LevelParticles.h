#pragma once
// The particle set every level keeps for its whole life: created once, then only moved,
// restarted and stopped.
#include <string>
#include <vector>

#include "engine/particles.h"

class LevelParticles {
 public:
  // The set made at initialisation, plus the level's own extras (file, z on the layer).
  void create(const std::vector<std::pair<std::string, int>>& extras = {});
  // Places every system at the centre, adds it to the layer and stops it; creates the
  // full-screen sparkle, which is made only now.
  void enter(engine::Node* layer);

  // The system made from this file ("particles/itemExplosion.plist", ...), or null.
  engine::ParticleSystem* get(const std::string& file) const;
  // Moves the system there and restarts it.
  static void burstAt(engine::ParticleSystem* system, engine::Vec2 at);
  static void burst(engine::ParticleSystem* system);

  engine::ParticleSystem* touch = nullptr;  // follows the finger
  engine::ParticleSystem* move = nullptr;   // trails every fly-in

 private:
  struct Entry {
    std::string file;
    int z;
    engine::RefPtr<engine::ParticleSystem> system;
  };
  std::vector<Entry> entries_;
};
