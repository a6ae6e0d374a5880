#include "host/game_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace host {

namespace {
void sayNoDisplay(const char* why) {
  std::fprintf(stderr,
               "atelier: no display to open a window on (%s); to play without one run\n"
               "  atelier --headless --scenario FILE\n",
               why);
}

// With no display SDL falls back to drivers that draw into memory: the game would play in a
// window nobody sees until a signal ends it. Only asked for by name do they count.
bool invisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
    return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return !asked || !std::strstr(asked, driver);
}
}  // namespace

bool GameWindow::open(int w, int h) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    sayNoDisplay(SDL_GetError());
    return false;
  }
  if (invisibleDriver()) {
    std::string why = std::string("only SDL's ") + SDL_GetCurrentVideoDriver() + " driver is there";
    sayNoDisplay(why.c_str());
    return false;
  }
  window_ = SDL_CreateWindow("Atelier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::fprintf(stderr, "atelier: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  // SDL's software renderer shows its frame through the window's surface, which SDL 2.26 on X11
  // puts on the screen through an OpenGL texture of its own unless told otherwise: a second
  // renderer, in Mesa's software rasteriser where there is no graphics card, that cost more
  // than drawing the frame did. The environment may still ask for it.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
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

GameWindow::~GameWindow() {
  if (frameTimes_) logFrameTimes();
  engine::Director::instance().setRenderer(nullptr);
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The director's frame size is the drawing surface in pixels: the banner placement measures the
// screen's height in pixels from it.
void GameWindow::syncSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  engine::Director::instance().setFrameSize(w, h);
}

// Mouse and window coordinates are in window points, which may differ from pixels.
engine::Vec2 GameWindow::toDesign(float x, float y) const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  auto size = engine::Director::kDesignSize;
  return {x / w * size.width, (h - y) / h * size.height};
}

void GameWindow::touch(engine::TouchPhase phase, int id, engine::Vec2 at) {
  engine::Director::instance().queueTouch(phase, id, at);
}

void GameWindow::background(bool away) {
  if (away == away_) return;
  away_ = away;
  auto* app = engine::Application::instance();
  auto& director = engine::Director::instance();
  if (away) {
    app ? app->applicationDidEnterBackground() : director.stopAnimation();
  } else {
    app ? app->applicationWillEnterForeground() : director.startAnimation();
  }
}

void GameWindow::handle(const SDL_Event& e) {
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
      if (focusIsForeground_ && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) background(true);
      if (focusIsForeground_ && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) background(false);
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncSize();
      break;
    default:
      break;
  }
}

void GameWindow::step() {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    handle(e);
  if (closed_) return;
  auto& director = engine::Director::instance();
  if (!director.isAnimating()) return;
  auto start = std::chrono::steady_clock::now();
  director.mainLoop(director.frameInterval());
  renderer_->present();
  startup_.frameShown();
  if (frameTimes_) {
    timeFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
}

void GameWindow::timeFrame(double ms) {
  const engine::Scene* scene = engine::Director::instance().runningScene();
  if (scene != timed_.scene) {
    if (timed_.frames > 0) logFrameTimes();
    timed_ = {};
    timed_.scene = scene;
    timed_.name = scene ? scene->screenName() : "";
  }
  ++timed_.frames;
  timed_.totalMs += ms;
  timed_.busiestMs = std::max(timed_.busiestMs, ms);
}

void GameWindow::logFrameTimes() const {
  if (timed_.frames == 0) return;
  engine::log("window: frame times of %s: %lu frames, mean %.2f ms, busiest %.2f ms",
              timed_.name.c_str(), timed_.frames, timed_.totalMs / timed_.frames, timed_.busiestMs);
}

}  // namespace host
