#pragma once
// What a particle file describes: the emitter's rate and life, how particles move, and how they
// look from birth to death. Read from a property list with the usual particle-file key names
// (assets/README.md lists them and their defaults).
#include <string>

#include "engine/geometry.h"
#include "engine/plist.h"
#include "engine/ref.h"
#include "engine/texture.h"

namespace engine {

struct ParticleColor {
  float r = 1, g = 1, b = 1, a = 1;  // each 0..1
};

struct ParticleConfig {
  // More than any effect needs; a file asking for more gets this many.
  static constexpr int kMaxParticles = 2000;
  // A finish size of this value means "keep the start size".
  static constexpr float kSameSize = -1;

  enum class Mode { Gravity, Radial };

  int maxParticles = 100;
  float duration = -1;  // seconds of emission; negative: forever
  float lifespan = 1, lifespanVariance = 0;
  Mode mode = Mode::Gravity;
  // Degrees counter-clockwise from +x: the direction of travel (gravity) or the start angle
  // about the emitter (radial).
  float angle = 90, angleVariance = 0;
  Vec2 sourceVariance;  // birth point spread around the emitter, points

  // Gravity mode.
  float speed = 0, speedVariance = 0;
  Vec2 gravity;
  float radialAccel = 0, radialAccelVariance = 0;
  float tangentialAccel = 0, tangentialAccelVariance = 0;

  // Radial mode: the distance from the birth point runs from maxRadius to minRadius over the
  // particle's life while its angle turns by rotatePerSecond (degrees, counter-clockwise).
  float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0;
  float rotatePerSecond = 0, rotatePerSecondVariance = 0;

  // Looks, interpolated from start to finish over each particle's life. Sizes are the side of
  // the particle's square (the dot's diameter) in points; rotations are degrees clockwise.
  ParticleColor startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  ParticleColor finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  float startSize = 16, startSizeVariance = 0;
  float finishSize = kSameSize, finishSizeVariance = 0;
  float rotationStart = 0, rotationStartVariance = 0;
  float rotationEnd = 0, rotationEndVariance = 0;
  bool additive = false;

  std::string textureFile;  // as the file names it
  RefPtr<Texture> texture;  // null: particles draw as soft dots

  // What an unusable file gives: nothing to emit.
  static ParticleConfig empty();
};

// Reads a particle file found through Files. False, with a reason ready for a log line, when it
// is missing, not a plist dict, or a known key has a value of the wrong type or out of range;
// unknown keys are ignored. A picture that cannot be had is no such fault: the effect draws soft
// dots and `warning` says why when the reason is worth a line (a missing picture is not).
bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string& reason,
                        std::string& warning);

// The same from a dict already read; `file` places a relative texture name.
bool readParticleConfig(const PlistDict& dict, const std::string& file, ParticleConfig& out,
                        std::string& reason, std::string& warning);

}  // namespace engine
