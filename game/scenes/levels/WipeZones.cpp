/*
 * Wears down the spot of whatever zone the tool touches, one opacity step per rub, while the
 * caller's counter paces sound and puffs across all zones.
 */
#include "game/scenes/levels/WipeZones.h"

#include <algorithm>

#include "game/framework/Music.h"
#include "game/scenes/levels/Tools.h"

namespace {
constexpr int kPuffEvery = 30;
}  // namespace

int WipeZones::rub(const engine::Node* tool, int& rubCounter, Music& sound) {
  int rubbed = 0;
  for (const WipeZone& z : zones) {
    if (!overlaps(tool, z.zone)) continue;
    if (shownWhileRubbing) shownWhileRubbing->setVisible(true);
    rubOne(z, rubCounter, sound);
    ++rubbed;
  }
  return rubbed;
}

void WipeZones::rubOne(const WipeZone& z, int& rubCounter, Music& sound) const {
  if (z.rubbing) {
    z.rubbing->setVisible(true);
    if (restartEveryRub) z.rubbing->resetSystem();
  }
  // A move over two zones counts twice, so from zero the 30th rub then comes on the 15th move.
  if (++rubCounter % kPuffEvery == 0) {
    if (z.rubbing && !restartEveryRub) z.rubbing->resetSystem();
    sound.playEffect(rubSound);
  }
  if (!z.spot) return;
  int a = z.spot->opacity();
  // With faint at 10, a spot starting at 255 reaches 10 after 245 rubs, and the next rub wipes it
  // to 0 if wipeFaint is set.
  if (a > faint) {
    z.spot->setOpacity(a - 1);
    if (z.along) z.along->setOpacity(z.along->opacity() - 1);
  } else if (a > 0 && wipeFaint) {
    if (z.clean) {
      z.clean->setVisible(true);
      z.clean->resetSystem();
    }
    z.spot->setOpacity(0);
    if (z.marker) z.marker->setOpacity(0);
  }
}

// A zone without a spot counts as done.
bool WipeZones::allBelow(int threshold) const {
  return std::all_of(zones.begin(), zones.end(), [threshold](const WipeZone& z) {
    return !z.spot || z.spot->opacity() < threshold;
  });
}

void WipeZones::clearSpots() {
  for (const WipeZone& z : zones) {
    if (z.spot) z.spot->setOpacity(0);
  }
}
