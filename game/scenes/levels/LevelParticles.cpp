/*
 * Holds one particle system per file and reuses it for every burst instead of creating new ones.
 * create fills the set and enter puts it on the layer, in that order. touch and move only borrow
 * systems that entries_ owns.
 */
#include "game/scenes/levels/LevelParticles.h"

namespace {
const engine::Vec2 kCentre{320, 480};
const char* const kSparkle = "particles/successSparkle_fullScreen.plist";
}  // namespace

void LevelParticles::create(const std::vector<std::pair<std::string, int>>& extras) {
  std::vector<std::pair<std::string, int>> files = {
      {"particles/click.plist", 6},           {"particles/moveParticle.plist", 6},
      {"particles/explosionNew.plist", 6},    {"particles/itemExplosion.plist", 5},
      {"particles/dressExplosion4.plist", 5}, {"particles/dressExplosion3.plist", 5},
      {"particles/dressExplosion2.plist", 5}};
  // Extras go after the fixed files because touch and move are taken by position, from entries 0
  // and 1.
  files.insert(files.end(), extras.begin(), extras.end());
  for (auto& [file, z] : files)
    entries_.push_back({file, z, engine::ParticleSystem::create(file)});
  touch = entries_[0].system.get();
  move = entries_[1].system.get();
}

void LevelParticles::enter(engine::Node* layer) {
  if (!get(kSparkle)) entries_.push_back({kSparkle, 6, engine::ParticleSystem::create(kSparkle)});
  for (auto& e : entries_) {
    // On a repeated entry, a system already on a layer keeps its place and state.
    if (e.system->parent()) continue;
    e.system->setPosition(kCentre);
    layer->addChild(e.system, e.z);
    e.system->stopSystem();
  }
}

engine::ParticleSystem* LevelParticles::get(const std::string& file) const {
  for (auto& e : entries_) {
    if (e.file == file) return e.system.get();
  }
  return nullptr;
}

void LevelParticles::burstAt(engine::ParticleSystem* system, engine::Vec2 at) {
  if (!system) return;
  system->setPosition(at);
  system->resetSystem();
}

void LevelParticles::burst(engine::ParticleSystem* system) {
  if (system) system->resetSystem();
}
