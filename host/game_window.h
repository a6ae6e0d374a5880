#pragma once
// The game's window on SDL: opening it with its renderer, and translating SDL's events into the
// engine's input (mouse as finger 0, fingers, the back key, going to the background and back,
// resizing). The desktop host paces its frames itself; the browser's page lets the browser.
#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "engine/events.h"
#include "engine/geometry.h"
#include "engine/renderer.h"
#include "host/startup_log.h"

namespace host {

class GameWindow {
 public:
  GameWindow() = default;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  ~GameWindow();

  // w x h in window points. False, with one line on stderr, when there is no display.
  bool open(int w, int h);
  // Handles every waiting event, then runs and shows one frame unless the game is stopped.
  void step();
  bool closed() const { return closed_; }
  engine::Renderer* renderer() const { return renderer_.get(); }
  int height() const { return renderer_ ? renderer_->outputHeight() : 0; }
  // Whether losing the keyboard focus counts as going to the background (a desktop window); a
  // page goes there when it is hidden instead, which it reports itself.
  void setFocusIsForeground(bool yes) { focusIsForeground_ = yes; }
  // Sends the game to the background (true) or brings it back; repeated calls are ignored.
  void background(bool away);
  // Resizes the drawing to the window's current output size.
  void syncSize();
  // With frame times on, each screen's frames are timed, and when the screen changes (and when
  // the window closes) one line gives their number, the mean and the busiest one's wall time.
  void setFrameTimes(bool on) { frameTimes_ = on; }

 private:
  void handle(const SDL_Event& e);
  engine::Vec2 toDesign(float x, float y) const;
  void touch(engine::TouchPhase phase, int id, engine::Vec2 at);
  void timeFrame(double ms);
  void logFrameTimes() const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<engine::Renderer> renderer_;
  bool closed_ = false;
  bool mouseDown_ = false;
  bool away_ = false;
  bool focusIsForeground_ = true;
  StartupLog startup_{"window", "presented"};
  bool frameTimes_ = false;
  struct {
    const engine::Scene* scene = nullptr;
    std::string name;
    unsigned long frames = 0;
    double totalMs = 0, busiestMs = 0;
  } timed_;
  std::map<SDL_FingerID, int> fingers_;  // SDL's finger ids -> ours (1, 2, ...; 0 is the mouse)
};

}  // namespace host
