#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/renderer.h"
#include "engine/url.h"
#include "host/desktop_url.h"
#include "host/runner.h"
#include "host/session.h"
#include "host/startup_log.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The window, its renderer and the translation of SDL's events into the engine's input.
class Window {
 public:
  bool open(const Options& o);
  ~Window();
  // Polls input, runs one frame if its time has come (sleeping until then), and shows it.
  void frame();
  bool closed() const { return closed_; }
  engine::Renderer* renderer() const { return renderer_.get(); }
  int height() const { return renderer_ ? renderer_->outputHeight() : 0; }

 private:
  void handle(const SDL_Event& e);
  engine::Vec2 toDesign(float x, float y) const;
  void touch(engine::TouchPhase phase, int id, engine::Vec2 at);
  void background(bool away);
  void syncSize();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<engine::Renderer> renderer_;
  bool closed_ = false;
  bool mouseDown_ = false;
  StartupLog startup_{"window", "presented"};
  std::map<SDL_FingerID, int> fingers_;  // SDL's finger ids -> ours (1, 2, ...; 0 is the mouse)
  Clock::time_point next_ = Clock::now();
};

bool Window::open(const Options& o) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr,
                 "atelier: no display to open a window on (%s); to play without one run\n"
                 "  atelier --headless --scenario FILE\n",
                 SDL_GetError());
    return false;
  }
  int w = o.sizeGiven ? o.width : 480, h = o.sizeGiven ? o.height : 720;
  window_ = SDL_CreateWindow("Atelier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::fprintf(stderr, "atelier: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl_) {
    std::fprintf(stderr, "atelier: cannot draw in the window: %s\n", SDL_GetError());
    return false;
  }
  renderer_ = std::make_unique<engine::Renderer>(sdl_);
  engine::Director::instance().setRenderer(renderer_.get());
  syncSize();
  return true;
}

Window::~Window() {
  engine::Director::instance().setRenderer(nullptr);
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The director's frame size is the drawing surface in pixels: the banner placement measures the
// screen's height in pixels from it.
void Window::syncSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  engine::Director::instance().setFrameSize(w, h);
}

// Mouse and window coordinates are in window points, which may differ from pixels.
engine::Vec2 Window::toDesign(float x, float y) const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  auto size = engine::Director::kDesignSize;
  return {x / w * size.width, (h - y) / h * size.height};
}

void Window::touch(engine::TouchPhase phase, int id, engine::Vec2 at) {
  engine::Director::instance().queueTouch(static_cast<int>(phase), id, at);
}

void Window::background(bool away) {
  auto* app = engine::Application::instance();
  auto& director = engine::Director::instance();
  if (away) {
    app ? app->applicationDidEnterBackground() : director.stopAnimation();
  } else {
    app ? app->applicationWillEnterForeground() : director.startAnimation();
  }
}

void Window::handle(const SDL_Event& e) {
  using engine::TouchPhase;
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touch screens also send mouse events; the fingers are handled below.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
      touch(mouseDown_ ? TouchPhase::Began : TouchPhase::Ended, 0,
            toDesign(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
        touch(TouchPhase::Moved, 0, toDesign(e.motion.x, e.motion.y));
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      auto size = engine::Director::kDesignSize;
      engine::Vec2 at{e.tfinger.x * size.width, (1 - e.tfinger.y) * size.height};
      if (e.type == SDL_FINGERDOWN) {
        int id = 1;
        while (
            std::any_of(fingers_.begin(), fingers_.end(), [id](auto& f) { return f.second == id; }))
          ++id;
        fingers_[e.tfinger.fingerId] = id;
      }
      auto it = fingers_.find(e.tfinger.fingerId);
      if (it == fingers_.end()) break;
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      touch(phase, it->second, at);
      if (e.type == SDL_FINGERUP) fingers_.erase(it);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Keycode k = e.key.keysym.sym;
      if ((k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK) && !e.key.repeat) {
        engine::Director::instance().queueKey(engine::KeyCode::Back, e.type == SDL_KEYDOWN);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) background(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) background(false);
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncSize();
      break;
    default:
      break;
  }
}

void Window::frame() {
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(engine::Director::instance().frameInterval()));
  std::this_thread::sleep_until(next_);
  // A machine that falls behind skips the frames it missed rather than racing to catch up.
  next_ = std::max(next_ + interval, Clock::now() - interval);
  SDL_Event e;
  while (SDL_PollEvent(&e))
    handle(e);
  if (closed_) return;
  auto& director = engine::Director::instance();
  if (!director.isAnimating()) return;
  director.mainLoop(director.frameInterval());
  renderer_->present();
  startup_.frameShown();
}

}  // namespace

int runWindow(const Options& o) {
  scenario::Scenario script;
  std::string error;
  if (!o.scenario.empty() && !scenario::load(o.scenario, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kScenarioError;
  }
  Window window;
  if (!window.open(o)) return 1;
  DesktopUrlOpener urls;
  engine::setUrlOpener([&urls](const std::string& url) { return urls.open(url); });
  int result = 0;
  {
    // A phone's banner is about a tenth of its height; the window stands in for one.
    int banner = o.bannerHeight >= 0 ? o.bannerHeight : std::max(50, window.height() / 10);
    Session session(o, false, banner);
    window.renderer()->setOverlay(
        [&session](engine::Renderer& r) { session.platform().drawOverlay(r); });
    if (!session.ok() || !session.launch()) {
      result = kScenarioError;
    } else if (!o.scenario.empty()) {
      RunnerSetup setup;
      setup.renderer = window.renderer();
      setup.shotsDir = o.shots;
      setup.events = &session.events();
      setup.frame = [&] { window.frame(); };
      setup.closed = [&] { return window.closed(); };
      setup.restart = [&session] { return session.relaunch(); };
      setup.seed = o.seed;
      result = Runner(script, setup).run();
    } else {
      auto& director = engine::Director::instance();
      while (!window.closed() && !director.hasEnded())
        window.frame();
      result = director.hasEnded() ? director.exitCode() : 0;
    }
  }
  window.renderer()->setOverlay(nullptr);
  engine::setUrlOpener(nullptr);
  return result;
}

}  // namespace host
