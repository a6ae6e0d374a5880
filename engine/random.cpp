#include "engine/random.h"

namespace engine {
namespace {
uint64_t state = 0x9e3779b97f4a7c15ull;
}

void seedRandom(uint64_t seed) {
  state = seed ^ 0x9e3779b97f4a7c15ull;
}

// splitmix64: small, fast and good enough for picking sounds.
uint32_t random() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 33);
}

}  // namespace engine
