#pragma once
// The director: the view (640 x 960 design points stretched to the window, x and y each on its
// own), the running scene and the fade between scenes, and the frame.
//
// One frame: settings a lock held back -> input -> posted work (platform messages) -> HTTP
// completions -> actions and callbacks -> pending scene switch -> render -> pending screen capture.
// Scene switches are queued and applied at one point of the frame, so a callback never tears down
// the tree it runs in.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/scene.h"
#include "engine/touch.h"

namespace engine {

class Renderer;

class Director {
 public:
  static constexpr Size kDesignSize{640, 960};
  // Pictures rasterised ahead of their first draw in one frame, at most (a little past it for
  // the last one): about a quarter of a 1080 x 1620 screen, some 4 ms of one core.
  static constexpr size_t kRasterPixelsPerFrame = 450000;
  static constexpr float kFadeSeconds = 0.5f;

  static Director& instance();

  // --- view ---
  // The drawing surface's name; none until the game (or a host) creates it.
  bool hasView() const { return !view_.empty(); }
  void createView(const std::string& name) { view_ = name; }
  const std::string& viewName() const { return view_; }
  // The engine draws only 640 x 960 stretched to fit (x and y each on its own); another request
  // is logged and the fixed design stays.
  enum class ResolutionPolicy { ExactFit, Other };
  void setDesignResolution(Size size, ResolutionPolicy policy);
  void setFrameSize(int widthPixels, int heightPixels);
  int frameWidth() const { return frameW_; }
  int frameHeight() const { return frameH_; }
  // Pixels per design point, horizontally and vertically.
  float scaleX() const { return frameW_ / kDesignSize.width; }
  float scaleY() const { return frameH_ / kDesignSize.height; }
  // Window pixels (origin top left) to design points (origin bottom left), and back.
  Vec2 pixelToDesign(Vec2 pixel) const;
  Vec2 designToPixel(Vec2 design) const;
  Size visibleSize() const { return kDesignSize; }
  void setFrameInterval(float seconds) { interval_ = seconds; }
  float frameInterval() const { return interval_; }
  void setDisplayStats(bool on) { stats_ = on; }
  bool isDisplayingStats() const { return stats_; }

  // --- scenes ---
  void runWithScene(Scene* scene);
  // Fades through black in 0.5 s. The new scene enters when the fade starts and hears that its
  // entry transition finished when it ends; then the old scene exits and is released. Another
  // replace during a fade starts a fade of its own toward the newer scene, which wins.
  void replaceScene(Scene* scene);
  Scene* runningScene() const;
  bool isFading() const { return fadeTo_ != nullptr; }

  // --- the frame loop ---
  // Stopping the frame loop (the game going to the background) also pauses every sound;
  // starting it again resumes them.
  void stopAnimation();
  void startAnimation();
  bool isAnimating() const { return animating_; }
  void end(int exitCode = 0);
  bool hasEnded() const { return ended_; }
  int exitCode() const { return exitCode_; }

  // Input from the host, delivered at the start of the next frame.
  void queueTouch(TouchPhase phase, int id, Vec2 design);
  void queueKey(KeyCode key, bool pressed);
  void queueAcceleration(const Acceleration& sample);
  // Work to run on the main thread at the next frame (platform messages).
  void post(std::function<void()> work);

  // Runs one frame of dt seconds; does nothing while the loop is stopped or after end().
  void mainLoop(float dt);
  unsigned long frames() const { return frames_; }
  double time() const { return time_; }

  // --- drawing and capture ---
  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* renderer() const { return renderer_; }
  // Writes the next drawn frame as PNG; a relative name goes into the writable folder. The
  // callback runs on the main thread right after that frame, with the success and the path.
  void captureScreen(const std::string& fileName,
                     std::function<void(bool succeeded, const std::string& path)> done);
  // Draws the current state without advancing time (hosts use it for shots).
  void render();
  // Whether every frame is drawn (the default) or only frames a capture waits for: nobody looks
  // at the headless host's screen between shots, and drawing is most of a frame's cost.
  void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
  bool drawsEveryFrame() const { return drawEveryFrame_; }
  // What is on screen: the running scene, or during a fade the scene being shown and how black
  // the screen is (0..255).
  Scene* shownScene() const;
  int fadeOpacity() const;

  // Drops every scene, queued input, pending work, listener and HTTP request: what a launch again
  // in the same process needs. Context::reset() puts the other services back as well.
  void reset();

 private:
  struct Input {
    enum Kind { TouchEvent, KeyEvent, AccelerationEvent } kind;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 point;
    KeyCode key = KeyCode::Other;
    bool pressed = false;
    Acceleration sample;
  };
  void dispatchInput();
  void applySceneSwitch();
  void enterScene(Scene* scene);
  void finishCapture();

  std::string view_;
  int frameW_ = 640, frameH_ = 960;
  float interval_ = 1.0f / 30;
  bool stats_ = false;
  RefPtr<Scene> running_;
  RefPtr<Scene> next_;  // queued by runWithScene / replaceScene
  bool nextFades_ = false;
  RefPtr<Scene> fadeTo_;  // while a fade runs
  float fadeElapsed_ = 0;
  bool animating_ = true;
  bool ended_ = false;
  int exitCode_ = 0;
  std::deque<Input> input_;
  std::vector<std::function<void()>> posted_;
  unsigned long frames_ = 0;
  double time_ = 0;
  Renderer* renderer_ = nullptr;
  bool drawEveryFrame_ = true;
  struct Capture {
    std::string path;
    std::function<void(bool, const std::string&)> done;
  };
  std::vector<Capture> captures_;
};

}  // namespace engine
