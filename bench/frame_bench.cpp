// A busy screen (300 moving sprites, half of them greyboxes) through the engine, against SDL
// drawing it by itself in the same run: once with filled rectangles where the greyboxes are, and
// once copying the very greybox textures the engine paints, which leaves only the engine's own
// work (actions, tree walk, placement) in the difference.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/scene_bench.h"
#include "engine/actions.h"
#include "engine/detail/greybox.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/timeline.h"

using namespace engine;

namespace {
constexpr int kSprites = 300;
constexpr int kWidth = 640, kHeight = 960;
constexpr float kFrame = 1.0f / 30;
constexpr float kSwing = 12;  // points each sprite drifts to the side and back
const char* const kEngine = "EngineFrame";
const char* const kRaw = "RawSdlFrame";
const char* const kRawCopies = "RawSdlCopiesFrame";
const char* const kParticles = "ParticlesFrame";
// The continuous effects first; the bursts are restarted whenever they stop.
const char* const kParticleFiles[] = {
    "particles/click.plist",
    "particles/moveParticle.plist",
    "particles/explosionNew.plist",
    "particles/itemExplosion.plist",
    "particles/dressExplosion4.plist",
    "particles/dressExplosion2.plist",
    "particles/successSparkle_fullScreen.plist",
    "particles/firsrtsceneCompletion.plist",
};

// A 64 x 64 picture (a disc on a clear ground) in a folder of its own, set as the content root.
class Content {
 public:
  Content() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "atelier-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) ? pattern + "/" : "/tmp/";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 64; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < 64; ++x)
        row[x] = std::hypot(x - 31.5f, y - 31.5f) < 30 ? 0xffe07030u : 0;
    }
    IMG_SavePNG(s, (dir_ + "ball.png").c_str());
    SDL_FreeSurface(s);
    Files::instance().setRoot(dir_);
    setLogSink([](const std::string&) {});  // 150 missing pictures say so once each
  }
  ~Content() {
    setLogSink({});
    TextureCache::instance().clear();
    std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

Vec2 slot(int i) {
  return {24 + (i % 15) * 40.0f, 30 + (i / 15) * 46.0f};
}
bool isPicture(int i) {
  return i % 2 == 1;
}
std::string imageOf(int i) {
  return isPicture(i) ? std::string("ball.png") : "missing/box" + std::to_string(i) + ".png";
}
int drift(float& t) {
  t = std::fmod(t + kFrame, 2.0f);
  return static_cast<int>(kSwing * (t < 1 ? t : 2 - t));
}

// The bare frame: clear, then each sprite's texture, or a filled rectangle where there is none.
void drawRaw(SDL_Renderer* sdl, SDL_Texture* const* textures, int drift) {
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  for (int i = 0; i < kSprites; ++i) {
    Vec2 at = slot(i);
    int x = static_cast<int>(at.x) + drift, y = kHeight - static_cast<int>(at.y);
    int half = isPicture(i) ? 32 : 40;
    SDL_Rect dst{x - half, y - half, 2 * half, 2 * half};
    if (textures[i]) {
      SDL_RenderCopy(sdl, textures[i], nullptr, &dst);
    } else {
      SDL_SetRenderDrawColor(sdl, 96 + i % 128, 160, 96 + (i * 7) % 128, 255);
      SDL_RenderFillRect(sdl, &dst);
    }
  }
  SDL_RenderFlush(sdl);
}

void rawFrames(benchmark::State& state, bool greyboxTextures) {
  Content content;
  RefPtr<Texture> ball = Texture::load(content.dir() + "ball.png");
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* picture = SDL_CreateTextureFromSurface(sdl, ball->surface());
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
  auto greyboxes = std::make_unique<GreyboxCache>(sdl);
  std::vector<SDL_Texture*> textures(kSprites, nullptr);
  for (int i = 0; i < kSprites; ++i) {
    if (isPicture(i)) {
      textures[i] = picture;
    } else if (greyboxTextures) {
      RefPtr<Sprite> s = Sprite::create(imageOf(i));
      textures[i] = greyboxes->get(80, 80, s->greyboxColor(), s->greyboxLabel());
    }
  }
  float t = 0;
  for (auto _ : state)
    drawRaw(sdl, textures.data(), drift(t));
  greyboxes.reset();
  SDL_DestroyTexture(picture);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

// The bench screen: 300 sprites, each with an endless action, and one looping timeline that
// tweens ten of them (scale and opacity) the way an idle animation of a node file does.
RefPtr<Scene> busyScene() {
  RefPtr<Scene> scene = Scene::create();
  TimelineData idle;
  idle.fps = 30;
  idle.animations["idle"] = {0, 60};
  for (int i = 0; i < kSprites; ++i) {
    RefPtr<Sprite> s = Sprite::create(imageOf(i));
    s->setName("s" + std::to_string(i));
    s->setPosition(slot(i));
    s->runAction(repeatForever(sequence({moveBy(1, {kSwing, 0}), moveBy(1, {-kSwing, 0})})));
    scene->addChild(s);
    if (i % 30 != 0) continue;
    auto key = [](float frame, float x, float y, Tween tween) {
      TimelineKey k;
      k.frame = frame;
      k.value = {x, y};
      k.tween = tween;
      return k;
    };
    TimelineTrack scale{s->name(), TrackProperty::Scale, {}};
    scale.keys = {key(0, 1, 1, Tween::None), key(30, 1.3f, 1.3f, Tween::CubicInOut),
                  key(60, 1, 1, Tween::CubicInOut)};
    TimelineTrack fade{s->name(), TrackProperty::Opacity, {}};
    fade.keys = {key(0, 255, 0, Tween::None), key(30, 120, 0, Tween::Linear),
                 key(60, 255, 0, Tween::Linear)};
    idle.tracks.push_back(scale);
    idle.tracks.push_back(fade);
  }
  RefPtr<Timeline> timeline = Timeline::create(idle);
  scene->runAction(timeline);
  timeline->play("idle", true);
  return scene;
}

void EngineFrame(benchmark::State& state) {
  Content content;
  RefPtr<Scene> scene = busyScene();
  scene->onEnter();
  auto renderer = Renderer::createSoftware(kWidth, kHeight);
  renderer->draw(scene.get(), 0);  // uploads the picture and paints the greyboxes
  for (auto _ : state) {
    Scheduler::instance().update(kFrame);
    renderer->draw(scene.get(), 0);
    SDL_RenderFlush(renderer->sdl());
  }
  scene->onExit();
}

// The bench screen with eight of the game's effects playing over it: the finger sparkle and the
// trail circling the screen, the bursts going off again as soon as each stops emitting.
void ParticlesFrame(benchmark::State& state) {
  Content content;
  RefPtr<Scene> scene = busyScene();
  std::vector<RefPtr<ParticleSystem>> systems;
  for (const char* file : kParticleFiles) {
    RefPtr<ParticleSystem> s = ParticleSystem::create(std::string(ATELIER_ASSETS "/") + file);
    if (s->config().maxParticles == 0) return state.SkipWithError(file);
    s->setPosition(slot(static_cast<int>(systems.size()) * 37 + 20));
    scene->addChild(s, 10);
    systems.push_back(s);
  }
  scene->onEnter();
  auto renderer = Renderer::createSoftware(kWidth, kHeight);
  float t = 0;
  auto frame = [&] {
    t += kFrame;
    Vec2 finger{320 + 200 * std::cos(t * 2), 480 + 300 * std::sin(t * 3)};
    systems[0]->setPosition(finger);
    systems[1]->setPosition(finger + Vec2{-30, -30});
    for (auto& s : systems) {
      if (!s->isActive()) s->resetSystem();
    }
    Scheduler::instance().update(kFrame);
    renderer->draw(scene.get(), 0);
    SDL_RenderFlush(renderer->sdl());
  };
  for (int i = 0; i < 60; ++i)  // the continuous effects fill up
    frame();
  size_t live = 0;
  for (auto _ : state) {
    frame();
    for (auto& s : systems)
      live += s->particleCount();
  }
  state.counters["particles"] =
      benchmark::Counter(static_cast<double>(live), benchmark::Counter::kAvgIterations);
  scene->onExit();
}

// The headless host's frame on the same screen: the director's whole frame at 1/30 s.
void HeadlessFrame(benchmark::State& state) {
  Content content;
  auto renderer = Renderer::createSoftware(kWidth, kHeight);
  Director& director = Director::instance();
  director.setRenderer(renderer.get());
  director.runWithScene(busyScene().get());
  director.mainLoop(kFrame);
  for (auto _ : state)
    director.mainLoop(kFrame);
  state.counters["simulated_s_per_s"] =
      benchmark::Counter(kFrame, benchmark::Counter::kIsIterationInvariantRate);
  director.reset();
  director.setRenderer(nullptr);
}

void RawSdlFrame(benchmark::State& state) {
  rawFrames(state, false);
}

void RawSdlCopiesFrame(benchmark::State& state) {
  rawFrames(state, true);
}

// Prints as usual and keeps each benchmark's time per frame for the ratios: the mean over
// repetitions when there are any, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    all_.insert(all_.end(), runs.begin(), runs.end());
    for (const Run& run : runs) {
      bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (mean || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  const std::vector<Run>& all() const { return all_; }

 private:
  std::map<std::string, double> times_;
  std::vector<Run> all_;
};
}  // namespace

BENCHMARK(EngineFrame)->Name(kEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(ParticlesFrame)->Name(kParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSdlFrame)->Name(kRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSdlCopiesFrame)->Name(kRawCopies)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::registerSceneBenchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double engine = reporter.time(kEngine);
  for (const char* raw : {kRaw, kRawCopies}) {
    double bare = reporter.time(raw);
    if (engine > 0 && bare > 0)
      std::printf("%s / %s: %.3f ms / %.3f ms = %.2fx\n", kEngine, raw, engine, bare,
                  engine / bare);
  }
  if (double particles = reporter.time(kParticles); engine > 0 && particles > 0)
    std::printf("%s / %s: %.3f ms / %.3f ms = %.2fx\n", kParticles, kEngine, particles, engine,
                particles / engine);
  if (double headless = reporter.time("HeadlessFrame"); headless > 0)
    std::printf("headless: %.1f simulated seconds per second (%.3f ms a frame)\n",
                (kFrame * 1e3) / headless, headless);
  bench::printSceneTable(reporter.all());
  return 0;
}
