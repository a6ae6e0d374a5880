/*
 * Carries the game from one frame to the next. Input, posted work, scene changes and captures are
 * queued, and mainLoop() empties each queue at its own step. It takes a queue's contents out
 * before running them, so a callback may add to the same queue and the addition waits for the next
 * frame. In a switch next_ waits, fadeTo_ has entered but is still fading in, and running_ is the
 * scene that gets input.
 */
#include "engine/director.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/texture.h"

namespace engine {

void Director::setDesignResolution(Size size, ResolutionPolicy policy) {
  if (size == kDesignSize && policy == ResolutionPolicy::ExactFit) return;
  log("director: only 640 x 960 exact fit is drawn; asked for %.0f x %.0f", size.width,
      size.height);
}

void Director::setFrameSize(int w, int h) {
  // At least one pixel a side keeps both scales above zero, since pixelToDesign() divides by them.
  frameW_ = std::max(1, w);
  frameH_ = std::max(1, h);
}

// The y axis flips as well as scales. In a 1280 x 1920 frame both scales are 2, so pixel (200,
// 1720) becomes (200 / 2, (1920 - 1720) / 2) = (100, 100).
Vec2 Director::pixelToDesign(Vec2 p) const {
  return {p.x / scaleX(), (frameH_ - p.y) / scaleY()};
}

Vec2 Director::designToPixel(Vec2 d) const {
  return {d.x * scaleX(), frameH_ - d.y * scaleY()};
}

// --- scenes ---

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  next_ = RefPtr<Scene>(scene);
  nextFades_ = false;
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  next_ = RefPtr<Scene>(scene);
  // Before any scene runs there is nothing to fade from, so this one then starts without a fade.
  nextFades_ = running_ != nullptr || fadeTo_ != nullptr;
}

// During a fade this already names the incoming scene, even in the first half, when shownScene()
// still gives the old one.
Scene* Director::runningScene() const {
  return fadeTo_ ? fadeTo_.get() : running_.get();
}

Scene* Director::shownScene() const {
  if (fadeTo_ && fadeElapsed_ >= kFadeSeconds / 2) return fadeTo_.get();
  return running_.get();
}

int Director::fadeOpacity() const {
  if (!fadeTo_) return 0;
  float half = kFadeSeconds / 2;
  float t = fadeElapsed_ < half ? fadeElapsed_ / half : (kFadeSeconds - fadeElapsed_) / half;
  return std::clamp(static_cast<int>(t * 255 + 0.5f), 0, 255);
}

void Director::enterScene(Scene* scene) {
  observe("scene", scene->screenName());
  scene->onEnter();
}

void Director::applySceneSwitch() {
  if (next_) {
    RefPtr<Scene> incoming = std::move(next_);
    next_ = nullptr;
    // Fingers still down pressed on the old screen; their later moves and ends are ignored until
    // they press again.
    EventDispatcher::instance().cancelClaims();
    if (!nextFades_) {
      // The new scene enters before the old ones exit, and these local references keep those alive
      // until their onExit() has returned.
      RefPtr<Scene> old = std::move(running_);
      RefPtr<Scene> pending = std::move(fadeTo_);
      running_ = incoming;
      fadeTo_ = nullptr;
      enterScene(incoming.get());
      incoming->onEnterTransitionDidFinish();
      if (pending) pending->onExit();
      if (old) old->onExit();
    } else {
      // A fade already under way toward another scene: that scene never finishes entering.
      if (fadeTo_) fadeTo_->onExit();
      // Told once, by the first fade; a newer target during a fade finds the outgoing scene
      // already told.
      if (running_ && !fadeTo_) running_->onExitTransitionDidStart();
      fadeTo_ = incoming;
      fadeElapsed_ = 0;
      enterScene(incoming.get());
    }
  }
  // Frame steps summed in float, such as fifteen of 1/30 s, may land just short of 0.5; the margin
  // spares an extra frame.
  if (fadeTo_ && fadeElapsed_ + 1e-5f >= kFadeSeconds) {
    RefPtr<Scene> old = std::move(running_);
    running_ = std::move(fadeTo_);
    fadeTo_ = nullptr;
    fadeElapsed_ = 0;
    if (old) old->onExit();
    old = nullptr;  // released here, before the new scene hears the fade ended
    running_->onEnterTransitionDidFinish();
  }
}

// --- input and posted work ---

void Director::queueTouch(TouchPhase phase, int id, Vec2 design) {
  input_.push_back({Input::TouchEvent, phase, id, design, KeyCode::Other, false, {}});
}

void Director::queueKey(KeyCode key, bool pressed) {
  input_.push_back({Input::KeyEvent, TouchPhase::Began, 0, {}, key, pressed, {}});
}

void Director::queueAcceleration(const Acceleration& sample) {
  input_.push_back(
      {Input::AccelerationEvent, TouchPhase::Began, 0, {}, KeyCode::Other, false, sample});
}

void Director::post(std::function<void()> work) {
  posted_.push_back(std::move(work));
}

void Director::dispatchInput() {
  std::deque<Input> now;
  now.swap(input_);
  auto& events = EventDispatcher::instance();
  // Tested for each event, because a handler may end the game midway. What fails the test is
  // discarded, not kept for after the fade.
  for (const Input& in : now) {
    // Nothing reaches the screens while a fade runs, and nothing after the game has ended.
    if (fadeTo_ || ended_ || !running_) continue;
    switch (in.kind) {
      case Input::TouchEvent:
        events.dispatchTouch(in.phase, in.id, in.point, running_.get());
        break;
      case Input::KeyEvent:
        events.dispatchKey(in.key, in.pressed, running_.get());
        break;
      case Input::AccelerationEvent:
        events.dispatchAcceleration(in.sample, running_.get());
        break;
    }
  }
}

// --- the frame ---

void Director::end(int exitCode) {
  // The first call decides the exit code. A frame already running still completes; the next
  // mainLoop() does nothing.
  if (ended_) return;
  ended_ = true;
  exitCode_ = exitCode;
  observe("exit", std::to_string(exitCode));
}

void Director::stopAnimation() {
  animating_ = false;
  Audio::instance().pause();
  // Going to the background, where no frame may come again to write what a lock held back.
  Settings::instance().flush();
}

void Director::startAnimation() {
  animating_ = true;
  Audio::instance().resume();
}

void Director::mainLoop(float dt) {
  if (!animating_ || ended_) return;
  ++frames_;
  time_ += dt;
  // Writes the platform side's lock held back get one short try a frame, before this frame's
  // own writes join them.
  Settings::instance().pump();
  dispatchInput();
  std::vector<std::function<void()>> work;
  work.swap(posted_);
  for (auto& w : work)
    w();
  HttpClient::instance().pump();
  // Before the scheduler: a screen built in this frame has its pictures made in the next ones.
  TextureCache::instance().rasteriseAhead(kRasterPixelsPerFrame);
  Scheduler::instance().update(dt);
  // Advanced before the switch, so that a fade begun in this frame is first drawn at zero elapsed.
  if (fadeTo_) fadeElapsed_ += dt;
  applySceneSwitch();
  if (drawEveryFrame_ || !captures_.empty()) render();
  finishCapture();
}

void Director::render() {
  if (renderer_) renderer_->draw(shownScene(), fadeOpacity());
}

void Director::captureScreen(const std::string& fileName,
                             std::function<void(bool, const std::string&)> done) {
  std::string path = !fileName.empty() && fileName.front() == '/'
                         ? fileName
                         : Files::instance().writablePath() + fileName;
  captures_.push_back({path, std::move(done)});
}

void Director::finishCapture() {
  std::vector<Capture> now;
  now.swap(captures_);
  for (auto& c : now) {
    std::string error = "no renderer";
    bool ok = renderer_ && renderer_->savePng(c.path, &error);
    if (ok) {
      observe("capture", c.path);
    } else {
      log("capture: cannot write %s: %s", c.path.c_str(), error.c_str());
    }
    if (c.done) c.done(ok, c.path);
  }
}

// The scene members are emptied before either scene exits, so onExit() finds none running. Input,
// posted work and captures are cleared after the exits, which may have added to them. Frame size,
// frame interval, stats flag and renderer are kept.
void Director::reset() {
  next_ = nullptr;
  RefPtr<Scene> fading = std::move(fadeTo_);
  RefPtr<Scene> running = std::move(running_);
  fadeTo_ = nullptr;
  running_ = nullptr;
  if (fading) fading->onExit();
  if (running) running->onExit();
  fading = nullptr;
  running = nullptr;
  input_.clear();
  posted_.clear();
  captures_.clear();
  HttpClient::instance().cancelAll();
  EventDispatcher::instance().removeAllListeners();
  EventDispatcher::instance().cancelClaims();
  view_.clear();
  startAnimation();
  drawEveryFrame_ = true;
  ended_ = false;
  exitCode_ = 0;
  frames_ = 0;
  time_ = 0;
  fadeElapsed_ = 0;
}

}  // namespace engine
