/*
 * Simulates and draws a particle effect over a fixed pool whose first count_ slots are the live
 * ones. create loads a configuration or falls back to an empty one, and setup sizes the pool,
 * seeds the random sequence and starts emission. Each frame update first ages, moves and drops the
 * live particles, then emitDuring adds the births that fell due, and emit brings each surviving
 * newborn to the frame's end through the same advance and refreshLook. draw only reads the pool,
 * copying it into a batch of quads.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace engine {
namespace {

const char* const kUpdateKey = "particles";

float radians(float degrees) {
  return degrees * static_cast<float>(M_PI) / 180;
}

float lerp(float from, float to, float t) {
  return from + (to - from) * t;
}

ParticleColor lerp(const ParticleColor& from, const ParticleColor& to, float t) {
  return {lerp(from.r, to.r, t), lerp(from.g, to.g, t), lerp(from.b, to.b, t),
          lerp(from.a, to.a, t)};
}

uint32_t toByte(float v) {
  return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

uint32_t toRgba(const ParticleColor& c) {
  return toByte(c.r) << 24 | toByte(c.g) << 16 | toByte(c.b) << 8 | toByte(c.a);
}

// Each file has its own fixed sequence, so that an effect plays the same way every run.
uint64_t seedOf(const std::string& name) {
  // FNV-1a over the bytes of the name, so the seed is the same on each platform, which std::hash
  // does not promise.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : name)
    h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

RefPtr<ParticleSystem> ParticleSystem::create(const std::string& file) {
  ParticleConfig config = ParticleConfig::empty();
  std::string reason, warning;
  const char* name = file.empty() ? "(no file)" : file.c_str();
  // Once per file: a broken effect that several systems use, or that each screen makes anew, is
  // one fault.
  std::string key = Files::instance().identity(file);
  if (!loadParticleConfig(file, config, reason, warning)) {
    logOnce(key, "particles: %s: %s", name, reason.c_str());
    config = ParticleConfig::empty();
  } else if (!warning.empty()) {
    logOnce(key, "particles: %s: %s", name, warning.c_str());
  }
  return create(config, file);
}

RefPtr<ParticleSystem> ParticleSystem::create(const ParticleConfig& config,
                                              const std::string& name) {
  RefPtr<ParticleSystem> s = createInit<ParticleSystem>();
  s->setup(config, name);
  return s;
}

void ParticleSystem::setup(const ParticleConfig& config, const std::string& file) {
  config_ = config;
  config_.maxParticles = std::clamp(config_.maxParticles, 0, ParticleConfig::kMaxParticles);
  file_ = file;
  setName(fileStem(file));
  pool_.assign(static_cast<size_t>(config_.maxParticles), Particle{});
  quads_.assign(pool_.size(), BatchQuad{});
  // Seeded here and not in resetSystem, so a restarted effect carries on the sequence instead of
  // repeating its first run.
  random_ = seedOf(file);
  resetSystem();
}

// --- running ---

void ParticleSystem::resetSystem() {
  count_ = 0;
  elapsed_ = 0;
  emitCounter_ = 0;
  fresh_ = true;
  // emitDuring relies on both: an empty pool would divide by zero there, and a zero lifespan gives
  // a zero interval, with which its loop might never end.
  active_ = !pool_.empty() && config_.lifespan > 0;
  keepUpdating(active_);
}

void ParticleSystem::stopSystem() {
  active_ = false;
  emitCounter_ = 0;
  keepUpdating(count_ > 0);
}

// Idle systems cost the scheduler nothing.
void ParticleSystem::keepUpdating(bool on) {
  if (on == isScheduled(kUpdateKey)) return;
  if (on) {
    schedule([this](float dt) { update(dt); }, kUpdateKey);
  } else {
    unschedule(kUpdateKey);
  }
}

void ParticleSystem::update(float dt) {
  for (size_t i = 0; i < count_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last live particle moves into slot i, not yet aged this frame, so i must not advance.
      removeAt(i);
      continue;
    }
    advance(p, dt);
    refreshLook(p);
    ++i;
  }
  // Births come after the loop above, since emit already ages them to the frame's end; the other
  // order would move them twice.
  if (active_) emitDuring(dt);
  if (!active_ && count_ == 0) keepUpdating(false);
}

// Births at the configured rate over the part of the frame that the duration still covers.
// Each newborn is aged by how long before the frame's end it was due and placed where the
// emitter was then, on the way from its last position: a fast-moving emitter leaves an even
// trail instead of clumps.
void ParticleSystem::emitDuring(float dt) {
  float window = dt;
  // A negative duration emits without end. With duration 1, elapsed 0.95 and dt 0.1 the window is
  // the 0.05 seconds left.
  if (config_.duration >= 0) window = std::clamp(config_.duration - elapsed_, 0.0f, dt);
  elapsed_ += dt;
  Vec2 now = position(), from = fresh_ ? now : lastPosition_;
  fresh_ = false;
  lastPosition_ = now;
  // One lifespan fills the pool: 2 seconds and 100 slots give a birth every 0.02 seconds.
  float interval = config_.lifespan / static_cast<float>(pool_.size());
  emitCounter_ += window;
  while (count_ < pool_.size() && emitCounter_ >= interval) {
    emitCounter_ -= interval;
    // What is left in the counter is the time from this birth to the window's end; the rest of the
    // frame is added. From a zero counter, interval 0.02 and dt 0.05 give two newborns, aged 0.03
    // and 0.01.
    float age = emitCounter_ + (dt - window);
    float back = dt > 0 ? std::clamp(age / dt, 0.0f, 1.0f) : 0;
    emit(now + (from - now) * back, age);
  }
  if (count_ == pool_.size()) emitCounter_ = 0;  // no bank of births for when slots free up
  if (config_.duration >= 0 && elapsed_ >= config_.duration) {
    active_ = false;
    emitCounter_ = 0;
  }
}

void ParticleSystem::emit(Vec2 at, float age) {
  const ParticleConfig& c = config_;
  Particle& p = pool_[count_++];
  p.age = age;
  p.life = std::max(0.0f, c.lifespan + c.lifespanVariance * spread());
  Vec2 jitter{c.sourceVariance.x * spread(), c.sourceVariance.y * spread()};
  float angle = c.angle + c.angleVariance * spread();
  if (c.mode == ParticleConfig::Mode::Gravity) {
    float speed = c.speed + c.speedVariance * spread();
    p.origin = at;
    p.position = at + jitter;
    p.velocity = {std::cos(radians(angle)) * speed, std::sin(radians(angle)) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVariance * spread();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * spread();
  } else {
    p.origin = at + jitter;
    p.angle = angle;
    p.degreesPerSecond = c.rotatePerSecond + c.rotatePerSecondVariance * spread();
    p.radiusStart = c.maxRadius + c.maxRadiusVariance * spread();
    p.radiusEnd = c.minRadius;
  }
  p.colorStart = randomColor(c.startColor, c.startColorVariance);
  p.colorEnd = randomColor(c.finishColor, c.finishColorVariance);
  p.sizeStart = std::max(0.0f, c.startSize + c.startSizeVariance * spread());
  p.sizeEnd = c.finishSize == ParticleConfig::kSameSize
                  ? p.sizeStart
                  : std::max(0.0f, c.finishSize + c.finishSizeVariance * spread());
  p.rotationStart = c.rotationStart + c.rotationStartVariance * spread();
  p.rotationEnd = c.rotationEnd + c.rotationEndVariance * spread();
  // Variance can bring life down to 0. The slot is the last live one, so lowering the count is
  // enough to give it back.
  if (p.age >= p.life) {
    --count_;  // due and gone within the same frame
    return;
  }
  advance(p, age);
  refreshLook(p);
}

// Moves a particle on by dt seconds; its age already includes them.
void ParticleSystem::advance(Particle& p, float dt) const {
  if (config_.mode == ParticleConfig::Mode::Radial) {
    p.angle += p.degreesPerSecond * dt;
    // Taken from age, not accumulated, so the radius reaches radiusEnd as life ends. The division
    // holds because callers pass only particles whose age is below their life.
    p.radius = lerp(p.radiusStart, p.radiusEnd, std::min(p.age / p.life, 1.0f));
    float a = radians(p.angle);
    p.position = p.origin + Vec2{std::cos(a), std::sin(a)} * p.radius;
    return;
  }
  Vec2 away = p.position - p.origin;
  float distance = std::hypot(away.x, away.y);
  // At the origin itself there is no direction, so only gravity acts; dividing would spread NaN
  // into the position.
  Vec2 radial = distance > 0 ? away * (1 / distance) : Vec2{};
  Vec2 tangential{-radial.y, radial.x};
  Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + config_.gravity;
  p.velocity = p.velocity + accel * dt;
  p.position = p.position + p.velocity * dt;
}

void ParticleSystem::refreshLook(Particle& p) const {
  float t = p.life > 0 ? std::min(p.age / p.life, 1.0f) : 1;
  p.color = lerp(p.colorStart, p.colorEnd, t);
  p.size = lerp(p.sizeStart, p.sizeEnd, t);
  p.rotation = lerp(p.rotationStart, p.rotationEnd, t);
}

void ParticleSystem::removeAt(size_t i) {
  // Fills the hole with the last live particle, which keeps the live ones together at the cost of
  // their order.
  pool_[i] = pool_[--count_];
}

// --- randomness ---

// splitmix64, kept per system so that one effect's births do not shift another's.
float ParticleSystem::spread() {
  uint64_t z = (random_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly: 0 gives -1, 2^23 gives 0, and the largest stays just
  // below 1.
  return static_cast<float>(z >> 40) / static_cast<float>(1 << 23) - 1;
}

ParticleColor ParticleSystem::randomColor(const ParticleColor& base, const ParticleColor& var) {
  auto pick = [this](float b, float v) { return std::clamp(b + v * spread(), 0.0f, 1.0f); };
  float r = pick(base.r, var.r), g = pick(base.g, var.g), b = pick(base.b, var.b);
  return {r, g, b, pick(base.a, var.a)};
}

// --- drawing ---

void ParticleSystem::draw(Renderer& renderer, const Affine& toDesign, float opacity) const {
  if (count_ == 0) return;
  Affine toParent = nodeToParent();
  if (toParent.a * toParent.d - toParent.b * toParent.c == 0) return;  // scaled to nothing
  for (size_t i = 0; i < count_; ++i) {
    const Particle& p = pool_[i];
    quads_[i] = {p.position, p.size, p.rotation, toRgba(p.color)};
  }
  // toDesign includes the emitter's own transform; the inverse cancels it, leaving the parent's,
  // in which particle positions are given.
  renderer.drawQuads(config_.texture.get(), quads_.data(), count_, toDesign * toParent.inverse(),
                     opacity, config_.additive);
}

}  // namespace engine
