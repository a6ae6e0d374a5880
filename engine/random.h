#pragma once
// The game's one source of pseudo-random numbers; seeded by the host so that runs repeat.
#include <cstdint>

namespace engine {

void seedRandom(uint64_t seed);
// A uniformly distributed non-negative number (like the C library's rand()).
uint32_t random();

}  // namespace engine
