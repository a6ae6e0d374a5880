/*
 * Checks particle systems from file to pixel. Most tests write a plist with the small builder
 * functions, add a system to a running scene, step a known number of frames and compare particle
 * counts or positions with the sums that the file's values give. The drawing tests render the
 * scene in software and read pixels back. Counts take a frame as 1/30 s, and a system's emission
 * rate is its maxParticles divided by its lifespan. Log lines arrive in the fixture's logs, where
 * a faulty file leaves one.
 */
#include "engine/particles.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/layer.h"
#include "engine/nodefile.h"
#include "engine/plist.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "engine_fixture.h"
#include "temp_content.h"

using namespace engine;

namespace {

// The step that the frame counts below assume: 15 frames are half a second.
constexpr float kFrame = 1.0f / 30;

// Whole-number settings such as maxParticles are written as reals too. The stream keeps six
// significant digits, so 50000 is written plainly, but 1000000 would come out as 1e+06.
std::string real(const std::string& key, double value) {
  std::ostringstream s;
  s << "<key>" << key << "</key><real>" << value << "</real>";
  return s.str();
}

// The value goes in unescaped, so it must not contain markup characters such as < or &.
std::string text(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key><string>" + value + "</string>";
}

std::string plist(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
         "</dict></plist>\n";
}

// Thirty motionless particles a second, each living one second: easy to count.
const std::string kSteady = real("maxParticles", 30) + real("particleLifespan", 1);

float distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// A content folder, a running scene to put systems in, and the log.
class ParticlesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The cache is shared by the whole process, so it is cleared before and after a test to keep
    // pictures from one test out of the next.
    TextureCache::instance().clear();
    Director::instance().runWithScene(scene.get());
    // One frame passes here, so the frames a test counts begin after the scene's first one.
    frames(1);
  }
  void TearDown() override {
    EngineTest::TearDown();
    TextureCache::instance().clear();
  }
  // Writes the file, then creates and places the system before adding it to the parent, so that
  // emission begins at the given point. Without a parent it goes into the scene.
  RefPtr<ParticleSystem> add(const std::string& file, const std::string& entries, Vec2 at,
                             Node* parent = nullptr) {
    content.write(file, plist(entries));
    RefPtr<ParticleSystem> s = ParticleSystem::create(file);
    s->setPosition(at);
    (parent ? parent : scene.get())->addChild(s);
    return s;
  }
  // Draws the scene and counts the pixels within `radius` of a design point that are lit.
  int litNear(Renderer& r, Vec2 centre, float radius) {
    r.draw(scene.get(), 0);
    // The buffer and the row length of 640 * 4 bytes assume a renderer made at 640x960, the size
    // the callers use.
    std::vector<uint32_t> px(640 * 960);
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4);
    int lit = 0;
    for (int y = 0; y < 960; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Pixel rows count downwards while design y counts upwards, and a pixel is judged by its
        // middle: row 0 is y 959.5 and row 959 is y 0.5.
        bool near = distance({x + 0.5f, 960 - y - 0.5f}, centre) <= radius;
        // The mask drops the alpha byte, so an opaque black background counts as unlit.
        if (near && (px[y * 640 + x] & 0xffffff) != 0) ++lit;
      }
    }
    return lit;
  }

  TempContent content;  // made before the fixture's log sink, so the fixture's wins
  RefPtr<Scene> scene = Scene::create();
};

// --- reading files ---

TEST_F(ParticlesTest, ShippedFilesLoadWithTheirValues) {
  // Adds the real assets beside the temporary content folder, so that shipped files can be loaded
  // by their usual relative paths.
  Files::instance().addSearchPath(ATELIER_ASSETS);
  RefPtr<ParticleSystem> click = ParticleSystem::create("particles/click.plist");
  const ParticleConfig& c = click->config();
  EXPECT_EQ(c.mode, ParticleConfig::Mode::Gravity);
  EXPECT_EQ(c.maxParticles, 40);
  // A negative duration means emission has no end of its own; the test that plays the shipped
  // files waits for an end only when the duration is zero or more.
  EXPECT_LT(c.duration, 0);
  EXPECT_FLOAT_EQ(c.lifespan, 0.4f);
  EXPECT_FLOAT_EQ(c.lifespanVariance, 0.1f);
  EXPECT_FLOAT_EQ(c.speed, 70);
  EXPECT_FLOAT_EQ(c.sourceVariance.x, 6);
  EXPECT_FLOAT_EQ(c.startColor.b, 0.7f);
  EXPECT_FLOAT_EQ(c.finishColor.g, 0.75f);
  EXPECT_FLOAT_EQ(c.finishColor.a, 0);
  EXPECT_FLOAT_EQ(c.finishSize, 3);
  EXPECT_TRUE(c.additive);
  ASSERT_NE(c.texture.get(), nullptr);  // sparkle.png, drawn as the SVG beside the file
  EXPECT_TRUE(c.texture->isVector());
  EXPECT_EQ(c.texture->width(), 32);

  RefPtr<ParticleSystem> swirl = ParticleSystem::create("particles/dressExplosion2.plist");
  const ParticleConfig& r = swirl->config();
  EXPECT_EQ(r.mode, ParticleConfig::Mode::Radial);
  EXPECT_EQ(r.maxParticles, 300);
  EXPECT_FLOAT_EQ(r.duration, 0.25f);
  EXPECT_FLOAT_EQ(r.maxRadius, 150);
  EXPECT_FLOAT_EQ(r.maxRadiusVariance, 30);
  EXPECT_FLOAT_EQ(r.minRadius, 6);
  EXPECT_FLOAT_EQ(r.rotatePerSecond, 220);
  EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(ParticlesTest, MissingKeysTakeDefaults) {
  RefPtr<ParticleSystem> s = add("bare.plist", real("speed", 5), {0, 0});
  const ParticleConfig& c = s->config();
  EXPECT_EQ(c.maxParticles, 100);
  EXPECT_LT(c.duration, 0);
  EXPECT_FLOAT_EQ(c.lifespan, 1);
  EXPECT_FLOAT_EQ(c.speed, 5);
  EXPECT_FLOAT_EQ(c.startColor.a, 1);
  EXPECT_FLOAT_EQ(c.finishColor.a, 0) << "particles fade out unless told otherwise";
  EXPECT_FALSE(c.additive);
  EXPECT_TRUE(logs.empty());
}

TEST_F(ParticlesTest, AnOverlargePoolIsCappedWithALine) {
  RefPtr<ParticleSystem> s = add("huge.plist", real("maxParticles", 50000), {0, 0});
  // Too large a count is cut down to the limit and the system still plays, whereas the negative
  // count in the next test gives an empty system.
  EXPECT_EQ(s->config().maxParticles, ParticleConfig::kMaxParticles);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("huge.plist"), std::string::npos) << logs[0];
  // Three seconds is well past the default lifespan of one second, so the pool has had time to
  // fill.
  frames(90);
  EXPECT_LE(s->particleCount(), static_cast<size_t>(ParticleConfig::kMaxParticles));
}

TEST_F(ParticlesTest, BrokenFilesLogOneLineAndGiveAnEmptySystemThatTakesEveryCall) {
  // Each case has its own file name because a fault is logged once per file. The last two start
  // from the valid kSteady entries, which shows that one bad entry discards the whole file instead
  // of keeping the good keys.
  struct Case {
    const char* what;
    const char* file;
    std::string content;  // empty: the file is not written
    const char* reason;
  } cases[] = {
      {"missing file", "gone.plist", "", "not found"},
      {"malformed XML", "bad.plist", "<plist><dict><key>speed</key><real>1</real></plist>",
       "malformed XML"},
      {"not a dict", "array.plist", "<plist><array><real>1</real></array></plist>", "dict"},
      {"not a plist", "other.plist", "<dict><key>speed</key><real>1</real></dict>", "dict"},
      {"number as a string", "str.plist", plist(text("maxParticles", "many")), "maxParticles"},
      {"number that does not parse", "nan.plist", plist("<key>angle</key><real>1x</real>"),
       "angle"},
      {"texture name as a number", "tex.plist", plist(real("textureFileName", 3)),
       "textureFileName"},
      {"nested dict for a number", "nest.plist", plist("<key>speed</key><dict/>"), "speed"},
      {"unknown emitter type", "mode.plist", plist(real("emitterType", 3)), "emitterType"},
      {"negative count", "neg.plist", plist(real("maxParticles", -5)), "maxParticles"},
      {"key without a value", "lone.plist", plist(kSteady + "<key>speed</key>"), "speed"},
      {"key given twice", "twice.plist", plist(kSteady + real("maxParticles", 3)), "maxParticles"},
  };
  auto renderer = Renderer::createSoftware(640, 960);
  ASSERT_TRUE(renderer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.clear();
    // The member c.content is the case's file text, while content is the fixture's folder.
    if (!c.content.empty()) content.write(c.file, c.content);
    RefPtr<ParticleSystem> s = ParticleSystem::create(c.file);
    ASSERT_TRUE(s);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find(c.file), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(c.reason), std::string::npos) << logs[0];
    EXPECT_EQ(s->config().maxParticles, 0);
    scene->addChild(s);
    s->setPosition(320, 480);
    // On a good file this would start emission again. Here the maximum of 0 has to keep the system
    // inactive and empty.
    s->resetSystem();
    frames(5);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_EQ(litNear(*renderer, {320, 480}, 100), 0);
    s->stopSystem();
    s->removeFromParent();
    // Another system of the same file, as the next screen makes it: the fault is already told.
    EXPECT_EQ(ParticleSystem::create(c.file)->config().maxParticles, 0);
    EXPECT_EQ(logs.size(), 1u) << logs.back();
  }
}

TEST_F(ParticlesTest, EveryShippedFileLoadsQuietlyAndPlays) {
  Files::instance().addSearchPath(ATELIER_ASSETS);
  const char* files[] = {
      "particles/click.plist",
      "particles/moveParticle.plist",
      "particles/explosionNew.plist",
      "particles/itemExplosion.plist",
      "particles/dressExplosion4.plist",
      "particles/dressExplosion3.plist",
      "particles/dressExplosion2.plist",
      "particles/successSparkle_fullScreen.plist",
      "particles/firsrtsceneCompletion.plist",
      "2nd/explosion_New.plist",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    RefPtr<ParticleSystem> s = ParticleSystem::create(file);
    const ParticleConfig& c = s->config();
    EXPECT_GT(c.maxParticles, 0);
    s->setPosition(320, 480);
    scene->addChild(s);
    frames(3);
    EXPECT_GT(s->particleCount(), 0u);
    // The wait covers the duration plus the longest possible lifetime. The cast rounds down, which
    // the two extra frames make up for: 0.25 + 0.5 + 0.1 = 0.85 s is 25.5 frames, so 25 + 2 are
    // run.
    if (c.duration >= 0) {
      // A burst ends by itself: emission at its duration, the particles a lifetime later.
      frames(static_cast<int>((c.duration + c.lifespan + c.lifespanVariance) / kFrame) + 2);
      EXPECT_FALSE(s->isActive());
      EXPECT_EQ(s->particleCount(), 0u);
    }
    s->removeFromParent();
  }
  EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST(Plist, ReadsEveryValueType) {
  PlistDict d;
  std::string reason;
  ASSERT_TRUE(parsePlistDict(R"(<?xml version="1.0"?>
      <plist version="1.0"><dict>
        <!-- a comment between entries -->
        <key>r</key><real> -2.5 </real>
        <key>i</key><integer>42</integer>
        <key>s</key><string>a b</string>
        <key>t</key><true/>
        <key>f</key><false/>
        <key>a</key><array><real>1</real></array>
      </dict></plist>)",
                             d, reason))
      << reason;
  ASSERT_EQ(d.size(), 6u);
  // The spaces around the number in the file must be trimmed before it is parsed.
  EXPECT_EQ(d["r"].type, PlistValue::Number);
  EXPECT_EQ(d["r"].number, -2.5);
  EXPECT_EQ(d["i"].number, 42);
  EXPECT_EQ(d["s"].type, PlistValue::String);
  EXPECT_EQ(d["s"].text, "a b");
  EXPECT_TRUE(d["t"].flag);
  EXPECT_EQ(d["f"].type, PlistValue::Bool);
  EXPECT_FALSE(d["f"].flag);
  // A value of a type the reader doesn't use is accepted and keeps its element name, so it doesn't
  // spoil the rest of the dict.
  EXPECT_EQ(d["a"].type, PlistValue::Other);
  EXPECT_EQ(d["a"].element, "array");
  // An integer element must hold a whole number. The dict still has the six entries of the first
  // parse, so finding it empty afterwards shows that a failed parse clears old contents too.
  EXPECT_FALSE(
      parsePlistDict("<plist><dict><key>n</key><integer>1.5</integer></dict></plist>", d, reason));
  EXPECT_TRUE(d.empty()) << "nothing half-read is left behind";
}

// --- emitting ---

TEST_F(ParticlesTest, EmitsAtMaxOverLifespanUpToMax) {
  RefPtr<ParticleSystem> s = add("steady.plist", kSteady, {100, 100});
  EXPECT_TRUE(s->isActive()) << "a new system emits once it runs";
  frames(15);  // half a second at 30 a second
  EXPECT_NEAR(static_cast<double>(s->particleCount()), 15, 1);
  frames(30);
  // After 45 frames the first particles have reached the end of their second. A death and the
  // birth that replaces it need not fall in the same frame, so the largest count over 30 frames is
  // compared with the cap, while no single frame may exceed it.
  size_t most = 0;
  for (int i = 0; i < 30; ++i) {  // births and deaths balance at the cap
    frames(1);
    EXPECT_LE(s->particleCount(), 30u);
    most = std::max(most, s->particleCount());
  }
  EXPECT_EQ(most, 30u);
}

TEST_F(ParticlesTest, DurationEndsEmissionAndParticlesDieAfterTheirLifespan) {
  RefPtr<ParticleSystem> s =
      add("burst.plist",
          real("maxParticles", 60) + real("particleLifespan", 1) + real("duration", 0.5), {0, 0});
  frames(15);  // 60 a second for the half second
  EXPECT_NEAR(static_cast<double>(s->particleCount()), 30, 1);
  // One more frame takes the system past its duration, which is when it becomes inactive.
  frames(1);
  EXPECT_FALSE(s->isActive());
  size_t emitted = s->particleCount();
  frames(10);
  EXPECT_EQ(s->particleCount(), emitted) << "no births after the duration, no deaths before 1 s";
  // Brings the total to 15 + 1 + 10 + 22 = 48 frames, or 1.6 s, just beyond the last death at 1.5
  // s.
  frames(22);  // the last ones were born at 0.5 s and are gone by 1.5 s
  EXPECT_EQ(s->particleCount(), 0u);
  EXPECT_FALSE(s->isScheduled("particles")) << "an idle system leaves the scheduler";
  RefPtr<ParticleSystem> brief =
      add("brief.plist",
          real("maxParticles", 300) + real("particleLifespan", 1) + real("duration", 0.11), {0, 0});
  // At 300 a second a frame holds 10 births. The duration of 0.11 s ends inside the fourth frame,
  // so 300 * 0.11 = 33 are due; rounding up to whole frames would give 40.
  frames(5);
  EXPECT_NEAR(static_cast<double>(brief->particleCount()), 33, 1)
      << "a duration that ends inside a frame emits only up to it";
  // The first system has left the scheduler by now, so a reset must put it back as well as restart
  // its clock.
  s->resetSystem();
  frames(3);
  EXPECT_TRUE(s->isActive());
  EXPECT_GT(s->particleCount(), 0u) << "a restarted burst plays again";
}

TEST_F(ParticlesTest, StopKeepsLiveParticlesUntilTheyExpireAndResetClearsThem) {
  RefPtr<ParticleSystem> s = add("steady.plist", kSteady, {0, 0});
  frames(10);
  size_t live = s->particleCount();
  ASSERT_GT(live, 5u);
  s->stopSystem();
  EXPECT_FALSE(s->isActive());
  frames(10);
  // The oldest particle is at most 20 frames old here and lives for 30, so the count must not have
  // changed.
  EXPECT_EQ(s->particleCount(), live);
  // The last births were at frame 10 and are due to end by frame 40; this reaches frame 41.
  frames(21);
  EXPECT_EQ(s->particleCount(), 0u);
  s->resetSystem();
  frames(10);
  ASSERT_GT(s->particleCount(), 5u);
  s->resetSystem();
  // Checked without running a frame: the reset itself removes the live particles.
  EXPECT_EQ(s->particleCount(), 0u);
  EXPECT_TRUE(s->isActive());
}

TEST_F(ParticlesTest, StoppedBeforeItRunsEmitsNothingUntilRestarted) {
  // The game's pattern: create, place, add, stop; later move and restart.
  content.write("click.plist", plist(real("maxParticles", 300) + real("particleLifespan", 1)));
  RefPtr<ParticleSystem> s = ParticleSystem::create("click.plist");
  s->setPosition(320, 480);
  scene->addChild(s, 5);
  // Stopping comes after the system joins the scene but before any frame. At 10 births a frame, a
  // single frame of emission would already show up in the count.
  s->stopSystem();
  frames(10);
  EXPECT_EQ(s->particleCount(), 0u);
  s->setPosition(50, 60);
  s->resetSystem();
  frames(10);
  ASSERT_GT(s->particleCount(), 0u);
  // A moving emitter normally spreads its births along the path it took in a frame. A reset must
  // forget the earlier position, or the first births would lie between (320, 480) and (50, 60).
  for (const Particle& p : s->particles())
    EXPECT_EQ(p.position, (Vec2{50, 60})) << "no trail from where it waited";
}

TEST_F(ParticlesTest, SameFileRepeatsTheSameParticles) {
  std::string spread = kSteady + real("speed", 50) + real("speedVariance", 40) +
                       real("angleVariance", 180) + real("sourcePositionVariancex", 30);
  RefPtr<ParticleSystem> a = add("spread.plist", spread, {100, 100});
  RefPtr<ParticleSystem> b = add("spread.plist", spread, {100, 100});
  frames(20);
  ASSERT_EQ(a->particleCount(), b->particleCount());
  std::set<float> xs;
  for (size_t i = 0; i < a->particleCount(); ++i) {
    // Compared exactly, without a tolerance: two systems made from the same file must draw the
    // same sequence of random values.
    EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
    xs.insert(a->particles()[i].position.x);
  }
  // The set drops duplicates, so equal sizes mean that no two particles share an x. Without this
  // the comparison above would also pass if the variances were ignored.
  EXPECT_EQ(xs.size(), a->particleCount()) << "variances do spread the particles";
}

// --- motion ---

TEST_F(ParticlesTest, MovedEmitterLeavesEarlierParticlesWhereTheyWere) {
  RefPtr<Layer> layer = Layer::create();
  layer->setPosition(40, 20);  // particles keep to the parent's space, wherever that is
  scene->addChild(layer);
  Vec2 a{100, 300}, b{400, 300};
  // 600 particles over a lifespan of 10 s make 60 a second, or two a frame, and none of them
  // expires during the test.
  RefPtr<ParticleSystem> s =
      add("still.plist", real("maxParticles", 600) + real("particleLifespan", 10), a, layer.get());
  frames(10);
  size_t before = s->particleCount();
  ASSERT_GT(before, 0u);
  s->setPosition(b);
  frames(10);
  size_t atA = 0, atB = 0;
  for (const Particle& p : s->particles()) {
    EXPECT_FLOAT_EQ(p.position.y, 300);
    EXPECT_GE(p.position.x, a.x);
    EXPECT_LE(p.position.x, b.x) << "born on the way, never beyond";
    atA += p.position == a;
    atB += p.position == b;
  }
  // Particles born before the move stay exactly at the old point, and none is born there
  // afterwards.
  EXPECT_EQ(atA, before);
  EXPECT_GT(atB, 0u);
  // Whatever is neither at a nor at b must lie strictly between them, so a larger total proves
  // that the move frame placed births along the way.
  EXPECT_GT(s->particleCount(), before + atB) << "the frame of the move spreads its births";

  auto renderer = Renderer::createSoftware(640, 960);
  ASSERT_TRUE(renderer);
  // Adding the layer's position gives the point on screen: a at (100, 300) is drawn at (140, 320),
  // about 45 units from where it would be if drawn in the scene's space.
  Vec2 offset = layer->position();
  EXPECT_GT(litNear(*renderer, a + offset, 4), 0) << "drawn in the parent's space";
  EXPECT_GT(litNear(*renderer, b + offset, 4), 0);
  EXPECT_EQ(litNear(*renderer, a, 4), 0) << "not in the scene's";
}

TEST_F(ParticlesTest, GravityModeMovesLooksAndFadesWithAge) {
  std::string falling =
      real("maxParticles", 10) + real("particleLifespan", 1) + real("angle", 0) +
      real("speed", 100) + real("gravityy", -100) + real("startParticleSize", 20) +
      real("finishParticleSize", 0) + real("startColorRed", 1) + real("startColorBlue", 0) +
      real("finishColorRed", 0) + real("finishColorBlue", 1) + real("finishColorAlpha", 0.5);
  Vec2 at{100, 500};
  RefPtr<ParticleSystem> s = add("fall.plist", falling, at);
  frames(20);
  ASSERT_GT(s->particleCount(), 3u);
  for (const Particle& p : s->particles()) {
    float t = p.age / p.life;
    // Angle 0 sends the whole speed along x, so x grows by 100 * age.
    EXPECT_NEAR(p.position.x, at.x + 100 * p.age, 0.5f);
    // Gravity of -100 gives a drop of 50 * age * age. Stepping the velocity once a frame strays
    // from that curve by about 50 * age / 30, roughly 1.1 after 20 frames, hence the wider
    // tolerance.
    EXPECT_NEAR(p.position.y, at.y - 50 * p.age * p.age, 2.5f) << "age " << p.age;
    // Size and colour run in a straight line over the lifetime: halfway through, size is 10, red
    // and blue are 0.5 and alpha is 0.75.
    EXPECT_NEAR(p.size, 20 * (1 - t), 1e-3);
    EXPECT_NEAR(p.color.r, 1 - t, 1e-3);
    EXPECT_NEAR(p.color.b, t, 1e-3);
    EXPECT_NEAR(p.color.a, 1 - 0.5f * t, 1e-3);
  }
}

TEST_F(ParticlesTest, RadialModeRadiusRunsFromMaxToMinWhileTheAngleTurns) {
  std::string swirl = real("maxParticles", 20) + real("particleLifespan", 1) +
                      real("emitterType", 1) + real("maxRadius", 100) + real("minRadius", 10) +
                      real("rotatePerSecond", 90) + real("angle", 0);
  Vec2 at{320, 480};
  RefPtr<ParticleSystem> s = add("swirl.plist", swirl, at);
  frames(25);
  ASSERT_GT(s->particleCount(), 10u);
  bool sawYoung = false, sawOld = false;
  for (const Particle& p : s->particles()) {
    float t = p.age / p.life;
    // Over one second the radius shrinks from 100 to 10 while the angle turns 90 degrees. At half
    // a second the radius is 55 and the angle 45 degrees, which puts the particle about 38.9 right
    // of and above the emitter.
    float expected = 100 + (10 - 100) * t;
    EXPECT_NEAR(distance(p.position, at), expected, 0.05f);
    EXPECT_NEAR(p.radius, expected, 0.05f);
    float turned = 90 * p.age * static_cast<float>(M_PI) / 180;
    EXPECT_NEAR(p.position.x, at.x + expected * std::cos(turned), 0.05f);
    EXPECT_NEAR(p.position.y, at.y + expected * std::sin(turned), 0.05f);
    sawYoung |= t < 0.2f;
    sawOld |= t > 0.7f;
  }
  // Makes sure the loop met both young and old particles, so that the formula was tested near both
  // ends of the radius range.
  EXPECT_TRUE(sawYoung && sawOld);
}

// --- drawing ---

// A flat-coloured picture's file bytes.
std::string pngBytes(const std::string& path, uint32_t argb) {
  // The picture is also left on disk at the given path, and one caller needs just that file and
  // ignores the returned bytes.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, argb);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string gzipped(const std::string& bytes) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The whole input is compressed in one call, so the buffer must hold the full result. The bound
  // depends on the settings, so it is asked for after the stream is set up.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string base64(const std::string& bytes) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to an unsigned byte matters: a char of 0x80 or more may be negative and would set
    // bits outside its own eight.
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += k[n >> 18 & 63];
    out += k[n >> 12 & 63];
    // Bytes absent from the last group of three are marked by padding: the single byte M gives
    // TQ==.
    out += i + 1 < bytes.size() ? k[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? k[n & 63] : '=';
    // A line is 76 characters plus its break, 77 in all, so the remainder is 76 exactly when a
    // line has just been filled, at sizes 76, 153 and so on.
    if (out.size() % 77 == 76) out += '\n';  // line breaks, as files wrap it
  }
  return out;
}

TEST_F(ParticlesTest, BurstLightsPixelsNearTheEmitterOnly) {
  Files::instance().addSearchPath(ATELIER_ASSETS);
  RefPtr<ParticleSystem> s = ParticleSystem::create("particles/explosionNew.plist");
  s->setPosition(200, 300);
  scene->addChild(s);
  auto renderer = Renderer::createSoftware(640, 960);
  ASSERT_TRUE(renderer);
  // Drawn before any frame has run, this shows that the background counts as dark, so the pixels
  // lit later come from the burst.
  EXPECT_EQ(litNear(*renderer, {200, 300}, 150), 0);
  frames(4);
  EXPECT_GT(litNear(*renderer, {200, 300}, 150), 500);
  EXPECT_EQ(litNear(*renderer, {500, 800}, 100), 0);
}

TEST_F(ParticlesTest, ParticlesShowTheirPictureOrSoftDotsInTheirColour) {
  std::string dir = Files::instance().root();
  std::filesystem::create_directories(dir + "fx");
  std::string red = pngBytes(dir + "red.png", 0xffff0000);
  // The particle file is written to the same fx folder, so the bare name green.png in it has to be
  // found relative to that file and not to the content root.
  pngBytes(dir + "fx/green.png", 0xff00ff00);  // beside the particle file
  struct Case {
    const char* what;
    std::string entries;
    uint32_t rgb;
    size_t logLines;
  } cases[] = {
      {"soft dots in the particle colour",
       real("startColorRed", 0) + real("startColorGreen", 0) + real("finishColorRed", 0) +
           real("finishColorGreen", 0),
       0x0000ff, 0},
      {"a missing picture: dots, quietly", text("textureFileName", "none.png"), 0xffffff, 0},
      {"the picture beside the file", text("textureFileName", "green.png"), 0x00ff00, 0},
      {"the picture the file carries", text("textureImageData", base64(gzipped(red))), 0xff0000, 0},
      {"a picture carried uncompressed", text("textureImageData", base64(red)), 0xff0000, 0},
      {"damaged data: dots and a line", text("textureImageData", "H4sI@@@"), 0xffffff, 1},
  };
  auto renderer = Renderer::createSoftware(640, 960);
  ASSERT_TRUE(renderer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.clear();
    // Big, solid and short-lived enough that the centre shows the picture's own colour.
    std::string entries = real("maxParticles", 10) + real("particleLifespan", 1) +
                          real("startParticleSize", 60) + real("finishColorAlpha", 1) + c.entries;
    RefPtr<ParticleSystem> s = add("fx/look.plist", entries, {320, 480});
    // At 10 a second the first birth is due at 0.1 s, which is three frames, so five are enough
    // for one particle.
    frames(5);
    ASSERT_GT(s->particleCount(), 0u);
    renderer->draw(scene.get(), 0);
    uint32_t px = 0;
    // Row 480 is the middle of 960 rows, so the point is the same whether y counts up or down.
    SDL_Rect at{320, 480, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &at, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    EXPECT_EQ(px & 0xffffff, c.rgb) << std::hex << px;
    EXPECT_EQ(logs.size(), c.logLines);
    s->removeFromParent();
    // The next case writes a different fx/look.plist, so no picture from this one may stay in the
    // cache.
    TextureCache::instance().clear();
  }
}

TEST_F(ParticlesTest, AdditiveParticlesAddTheirLight) {
  // Two dim dots on the same spot: blended, the second covers the first; added, they sum.
  // Born at 0.15 s and 0.3 s, gone at 0.45 s and 0.6 s.
  std::string dim = real("maxParticles", 2) + real("particleLifespan", 0.3) +
                    real("startParticleSize", 60) + real("startColorAlpha", 0.4) +
                    real("finishColorAlpha", 0.4);
  auto renderer = Renderer::createSoftware(640, 960);
  ASSERT_TRUE(renderer);
  auto centre = [&](const std::string& file, const std::string& entries) {
    RefPtr<ParticleSystem> s = add(file, entries, {320, 480});
    // 11 frames are about 0.37 s, after the second birth at 0.3 s and before the first death at
    // 0.45 s, so exactly two dots overlap.
    frames(11);
    EXPECT_EQ(s->particleCount(), 2u);
    renderer->draw(scene.get(), 0);
    uint32_t px = 0;
    SDL_Rect at{320, 480, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &at, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    s->removeFromParent();
    // The dots are white on black, so the lowest colour byte alone gives the brightness.
    return static_cast<int>(px & 0xff);
  };
  int blended = centre("blend.plist", dim);
  int added = centre("add.plist", dim + real("blendFuncDestination", 1));
  // White at alpha 0.4 over black gives 0.4, and a second layer gives 0.4 + 0.6 * 0.4 = 0.64,
  // about 163 of 255. Added, the two give 0.8, or 204, far outside the tolerance of 3.
  EXPECT_NEAR(blended, 255 * (1 - 0.6 * 0.6), 3);
  EXPECT_NEAR(added, 255 * 0.8, 3);
}

// --- node files ---

TEST_F(ParticlesTest, NodeFileParticleNodesAreSystemsThatEmitOnceRunning) {
  content.write("fx/pop.plist", plist(kSteady + real("speed", 7)));
  content.write("room.csb", R"({ "root": { "children": [
      { "name": "part1", "type": "particle", "file": "fx/pop.plist", "position": [5, 6] },
      { "name": "part2", "type": "particle", "file": "fx/gone.plist" } ] } })");
  // A particle node differs from an embedded node file here: its file may be absent and the tree
  // is still built, with an empty system in that place.
  RefPtr<Node> root = loadNode("room.csb");
  ASSERT_TRUE(root) << "a missing particle file does not stop the screen";
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("fx/gone.plist"), std::string::npos) << logs[0];
  auto* part1 = dynamic_cast<ParticleSystem*>(root->findByName("part1"));
  auto* part2 = dynamic_cast<ParticleSystem*>(root->findByName("part2"));
  ASSERT_NE(part1, nullptr);
  ASSERT_NE(part2, nullptr);
  EXPECT_FLOAT_EQ(part1->config().speed, 7);
  EXPECT_EQ(part1->position(), (Vec2{5, 6}));
  frames(5);
  EXPECT_EQ(part1->particleCount(), 0u) << "nothing happens off the running scene";
  // The five frames before this must not count towards emission; joining the running scene is what
  // starts part1.
  scene->addChild(root);
  frames(5);
  EXPECT_GT(part1->particleCount(), 0u);
  EXPECT_EQ(part2->particleCount(), 0u);
}

}  // namespace
