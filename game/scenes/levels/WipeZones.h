#pragma once
// Rubbing dirt away through hit zones: the tool is tested against a zone of its own, and each
// move over a zone lowers that zone's spot by one step of opacity. Every 30th rub of the step
// puffs the zone's rubbing effect with the rub sound; a spot that gets faint is wiped clean at
// once, with its clean burst, and its marker on the hint hand goes out.
#include <string>
#include <vector>

#include "engine/particles.h"

class Music;

struct WipeZone {
  engine::Node* zone = nullptr;  // what the tool must touch (not owned, nor the others)
  engine::Node* spot = nullptr;  // the dirt whose opacity is the progress
  engine::ParticleSystem* rubbing = nullptr;
  engine::ParticleSystem* clean = nullptr;
  engine::Node* marker = nullptr;  // the hint hand's child that points at this spot
  engine::Node* along = nullptr;   // lowered with the spot, step for step, and never wiped
};

class WipeZones {
 public:
  // One move of the tool: rubs every zone it overlaps, in order, each adding one to `rubCounter`.
  // Returns how many zones were rubbed.
  int rub(const engine::Node* tool, int& rubCounter, Music& sound);
  // True when every spot's opacity is below `threshold`.
  bool allBelow(int threshold) const;
  // Every spot fully clean.
  void clearSpots();

  std::vector<WipeZone> zones;
  std::string rubSound = "sounds/spa/rubbing_soap.mp3";
  // False: a faint spot is left as it is and rubs on it only count, for a level that ends the
  // rub itself once the spot is faint.
  bool wipeFaint = true;
  // Shown whenever a zone is rubbed, e.g. a spray's mist that shows only over the dirt (not
  // owned; null: none).
  engine::Node* shownWhileRubbing = nullptr;
  // At or below this opacity a spot is wiped clean in one go.
  int faint = 10;
  // The rubbing effect restarts on every rub rather than with the sound on every 30th (a foam
  // that keeps coming while the tool moves).
  bool restartEveryRub = false;

 private:
  void rubOne(const WipeZone& z, int& rubCounter, Music& sound) const;
};
