/*
 * Turns a property-list dict into a ParticleConfig. Tables pair key names with pointers to the
 * members they fill, so the plain numeric settings share one reader, and an absent key keeps its
 * default. Numbers are read first, then the choices, which check one of those numbers, then the
 * texture strings; the picture is sought only once the rest has been accepted. A bad value returns
 * false with a reason, while a picture that cannot be had does not reject the file.
 */
#include "engine/detail/particleconfig.h"

#include <cmath>

#include "engine/detail/unpack.h"

namespace engine {
namespace {

struct FloatKey {
  const char* key;
  float ParticleConfig::*field;
};

// A plain float setting needs one row here; its default stays in the struct. Of these only
// particleLifespan is checked for range, later in readChoices.
const FloatKey kFloats[] = {
    {"duration", &ParticleConfig::duration},
    {"particleLifespan", &ParticleConfig::lifespan},
    {"particleLifespanVariance", &ParticleConfig::lifespanVariance},
    {"angle", &ParticleConfig::angle},
    {"angleVariance", &ParticleConfig::angleVariance},
    {"speed", &ParticleConfig::speed},
    {"speedVariance", &ParticleConfig::speedVariance},
    {"radialAcceleration", &ParticleConfig::radialAccel},
    {"radialAccelVariance", &ParticleConfig::radialAccelVariance},
    {"tangentialAcceleration", &ParticleConfig::tangentialAccel},
    {"tangentialAccelVariance", &ParticleConfig::tangentialAccelVariance},
    {"maxRadius", &ParticleConfig::maxRadius},
    {"maxRadiusVariance", &ParticleConfig::maxRadiusVariance},
    {"minRadius", &ParticleConfig::minRadius},
    {"rotatePerSecond", &ParticleConfig::rotatePerSecond},
    {"rotatePerSecondVariance", &ParticleConfig::rotatePerSecondVariance},
    {"startParticleSize", &ParticleConfig::startSize},
    {"startParticleSizeVariance", &ParticleConfig::startSizeVariance},
    {"finishParticleSize", &ParticleConfig::finishSize},
    {"finishParticleSizeVariance", &ParticleConfig::finishSizeVariance},
    {"rotationStart", &ParticleConfig::rotationStart},
    {"rotationStartVariance", &ParticleConfig::rotationStartVariance},
    {"rotationEnd", &ParticleConfig::rotationEnd},
    {"rotationEndVariance", &ParticleConfig::rotationEndVariance},
};

// "gravity" + "x" / "y"
struct VecKey {
  const char* prefix;
  Vec2 ParticleConfig::*field;
};

const VecKey kVecs[] = {
    {"gravity", &ParticleConfig::gravity},
    {"sourcePositionVariance", &ParticleConfig::sourceVariance},
};

// "startColor" + "Red" / "Green" / "Blue" / "Alpha"
struct ColorKey {
  const char* prefix;
  ParticleColor ParticleConfig::*field;
};

const ColorKey kColors[] = {
    {"startColor", &ParticleConfig::startColor},
    {"startColorVariance", &ParticleConfig::startColorVariance},
    {"finishColor", &ParticleConfig::finishColor},
    {"finishColorVariance", &ParticleConfig::finishColorVariance},
};

struct Channel {
  const char* suffix;
  float ParticleColor::*field;
};

// Combined with each row of kColors, giving 4 x 4 = 16 keys such as startColorVarianceAlpha.
const Channel kChannels[] = {{"Red", &ParticleColor::r},
                             {"Green", &ParticleColor::g},
                             {"Blue", &ParticleColor::b},
                             {"Alpha", &ParticleColor::a}};

// Returns false in every case, so a reader can set the reason and give up in one return statement.
bool fail(std::string& reason, std::string why) {
  reason = std::move(why);
  return false;
}

// Leaves `out` alone when the key is absent; false when it holds anything but a finite number.
bool readNumber(const PlistDict& dict, const std::string& key, float& out, std::string& reason) {
  auto it = dict.find(key);
  if (it == dict.end()) return true;
  const PlistValue& v = it->second;
  if (v.type != PlistValue::Number || !std::isfinite(v.number))
    return fail(reason, "\"" + key + "\" must be a number, not a <" + v.element + ">");
  out = static_cast<float>(v.number);
  return true;
}

bool readString(const PlistDict& dict, const std::string& key, std::string& out,
                std::string& reason) {
  auto it = dict.find(key);
  if (it == dict.end()) return true;
  if (it->second.type != PlistValue::String)
    return fail(reason, "\"" + key + "\" must be a <string>, not a <" + it->second.element + ">");
  out = it->second.text;
  return true;
}

bool readFloats(const PlistDict& dict, ParticleConfig& out, std::string& reason) {
  for (const FloatKey& k : kFloats) {
    if (!readNumber(dict, k.key, out.*k.field, reason)) return false;
  }
  for (const VecKey& k : kVecs) {
    // A reference into `out`, so each axis falls back on its own: a file with only gravityx keeps
    // the default y.
    Vec2& v = out.*k.field;
    std::string p = k.prefix;
    if (!readNumber(dict, p + "x", v.x, reason) || !readNumber(dict, p + "y", v.y, reason))
      return false;
  }
  for (const ColorKey& k : kColors) {
    for (const Channel& ch : kChannels) {
      if (!readNumber(dict, std::string(k.prefix) + ch.suffix, (out.*k.field).*ch.field, reason))
        return false;
    }
  }
  return true;
}

// The keys that choose among a few values, checked for range as well as type.
bool readChoices(const PlistDict& dict, ParticleConfig& out, std::string& reason,
                 std::string& warning) {
  // Each local starts at what an absent key means: the struct's own count, gravity mode, no
  // additive blending. They are floats because readNumber fills floats; the results are converted
  // below.
  float max = static_cast<float>(out.maxParticles), mode = 0, source = 0, destination = 0;
  // blendFuncSource is read for its type alone: a string there rejects the file, but its number
  // changes nothing.
  if (!readNumber(dict, "maxParticles", max, reason) ||
      !readNumber(dict, "emitterType", mode, reason) ||
      !readNumber(dict, "blendFuncSource", source, reason) ||
      !readNumber(dict, "blendFuncDestination", destination, reason))
    return false;
  if (max < 0) return fail(reason, "\"maxParticles\" must not be negative");
  if (mode != 0 && mode != 1)
    return fail(reason, "\"emitterType\" must be 0 (gravity) or 1 (radial)");
  // Set by readFloats, which must therefore run before this function.
  if (out.lifespan < 0) return fail(reason, "\"particleLifespan\" must not be negative");
  // Capped while still a float, so that the conversion to int below stays in range: 5000 becomes
  // 2000 with a warning. That conversion drops any fraction, 99.9 giving 99.
  if (max > ParticleConfig::kMaxParticles) {
    warning = "maxParticles " + std::to_string(static_cast<long>(max)) + " capped at " +
              std::to_string(ParticleConfig::kMaxParticles);
    max = ParticleConfig::kMaxParticles;
  }
  out.maxParticles = static_cast<int>(max);
  out.mode = mode == 1 ? ParticleConfig::Mode::Radial : ParticleConfig::Mode::Gravity;
  // Only the destination factor changes the look we can give: 1 (one) adds light.
  out.additive = destination == 1;
  return true;
}

// Keeps the slash so that a name can be appended directly: "fx/smoke.plist" gives "fx/", and
// "smoke.plist" gives an empty string.
std::string folderOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

// The named picture beside the particle file, then as a content name of its own, then the
// picture the file carries; none of them leaves the soft dots.
void findTexture(const std::string& data, const std::string& file, ParticleConfig& out,
                 std::string& warning) {
  const std::string& name = out.textureFile;
  TextureCache& cache = TextureCache::instance();
  // Only the name that is looked for last can be missing: the one beside the file is a guess.
  std::string beside = folderOf(file) + name;
  // pathOf is asked before get, so a guess it cannot place goes no further; a name that starts
  // with a slash skips the guess.
  bool besideIt = !name.empty() && name.front() != '/' && !TextureCache::pathOf(beside).empty();
  if (besideIt) out.texture = cache.get(beside);
  if (!name.empty() && !out.texture) out.texture = cache.get(name);
  // Embedded data is decoded only when neither lookup gave a texture, so a picture found by name
  // wins over it.
  if (out.texture || data.empty()) return;
  std::string bytes, why;
  if (!unpackBase64(data, bytes, why)) {
    // Appended, because a cap on maxParticles may already have left a warning; the two are then
    // joined with a semicolon.
    warning += (warning.empty() ? "" : "; ") + ("textureImageData: " + why + "; drawing dots");
    return;
  }
  out.texture = Texture::loadFromMemory(bytes.data(), bytes.size(), file + " textureImageData");
}

}  // namespace

ParticleConfig ParticleConfig::empty() {
  ParticleConfig c;
  c.maxParticles = 0;
  return c;
}

// Fills a local config and moves it to `out` at the very end, so a rejected file leaves the
// caller's config as it was.
bool readParticleConfig(const PlistDict& dict, const std::string& file, ParticleConfig& out,
                        std::string& reason, std::string& warning) {
  ParticleConfig c;
  std::string data;
  warning.clear();
  if (!readFloats(dict, c, reason) || !readChoices(dict, c, reason, warning) ||
      !readString(dict, "textureFileName", c.textureFile, reason) ||
      !readString(dict, "textureImageData", data, reason))
    return false;
  findTexture(data, file, c, warning);
  out = std::move(c);
  return true;
}

bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string& reason,
                        std::string& warning) {
  PlistDict dict;
  // Cleared here as well, because a failed readPlistDict ends the chain before readParticleConfig
  // would clear it.
  warning.clear();
  return readPlistDict(file, dict, reason) && readParticleConfig(dict, file, out, reason, warning);
}

}  // namespace engine
