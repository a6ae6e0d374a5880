#pragma once
// What every level scene shares: its creation steps, the chrome (home, sound and capture
// buttons), the particle set, the touch gate, the photograph and the level end. A level owns one
// and calls it from its own handlers; the level's steps stay in the level.
#include <functional>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/sprite.h"
#include "engine/timeline.h"
#include "engine/touch.h"
#include "game/scenes/levels/ItemGrid.h"
#include "game/scenes/levels/LevelParticles.h"

class loadAd;

class LevelSkeleton {
 public:
  struct Setup {
    std::string nodeFile;  // "Cat.csb", ...
    int sceneTurn = 3;
    std::vector<const char*> resetKeys;  // settings set to 0 at creation
    std::vector<std::pair<std::string, int>> extraParticles;
    bool rowChrome = false;                  // home, sound, capture in one row
    std::vector<std::string> captureHidden;  // children of the main node
    // The level's onScreenShot2, which the capture calls back (and which calls ours).
    std::function<void(bool succeeded, const std::string& path)> screenShotDone;
  };

  explicit LevelSkeleton(loadAd& level) : level_(level) {}
  // A photograph still on its way to the gallery goes now: the level is being left.
  ~LevelSkeleton();
  LevelSkeleton(const LevelSkeleton&) = delete;
  LevelSkeleton& operator=(const LevelSkeleton&) = delete;

  // Creation steps up to the level's own content: texture cache, accelerometer, touch listener,
  // settings, cover strip, particles, main node and timeline, capture frame, chrome buttons.
  bool create(const Setup& setup);
  // The grid's fly-in trails the level's move particle.
  void attach(ItemGrid& grid) { grid.particles_ = &particles; }
  // Entering the stage: interstitial, banner squash, chrome placed, particles added.
  void enter();

  // The touch gate: touches on and no overlay owning them.
  bool gateOpen() const;
  // Touch-down's common start: the particle follows the finger; home and capture act. True when
  // one of them took the touch (the level tests nothing more).
  bool chromeTouch(const engine::Touch& touch);
  void touchMoved(const engine::Touch& touch);
  void touchEnded();

  // The photograph's completion: chrome back, banner squash again, the preview flies away.
  void onScreenShot2(bool succeeded, const std::string& path);
  // The closing step's callback: sounds and the level-end popup with this level's number.
  void levelEnd(int level);

  // The hint hand: a child of the main node driven by its own indication timeline. pointAt plays
  // one of its animations looping to show the next action; pauseHint jumps it to frame 0 and
  // stops it between steps.
  void attachHint(const std::string& nodeName, const std::string& timelineFile);
  void pointAt(const std::string& animation);
  void pauseHint();

  // A timed script: each cue's function runs its delay after the cue before it (the first, after
  // its delay from now). The script runs on the level, or on `node`, and goes when that node's
  // actions are stopped or the node is destroyed, so a cue never outlives what it touches.
  struct Cue {
    float delay = 0;
    std::function<void()> fn;
  };
  using Cues = std::vector<Cue>;
  engine::Action* cues(Cues script);
  engine::Action* cuesOn(engine::Node* node, Cues script);
  // The one-shot sound of a step: whatever effects are still sounding stop first.
  unsigned stopEffectsAndPlay(const std::string& file, bool loop = false);

  // The node of the main tree at this path of child names, or null.
  engine::Node* find(std::initializer_list<const char*> path) const;
  // Loads a node file's timeline and runs it on the node; null when either is missing.
  engine::Timeline* attachTimeline(engine::Node* node, const std::string& file) const;

  engine::Node* main = nullptr;
  engine::Timeline* mainTimeline = nullptr;
  engine::Node* hint = nullptr;
  engine::Timeline* hintTimeline = nullptr;
  engine::Sprite* home = nullptr;
  engine::Sprite* capture = nullptr;
  engine::Sprite* captureFrame = nullptr;
  LevelParticles particles;

 private:
  void startPhotograph();
  void showChrome(bool shown);
  void flyPreview();
  void parkPreview(engine::Sprite* preview);
  // Hands the last photograph to the gallery if it has not gone yet. The picture file is
  // written again by the next capture, so whatever comes first sends it: the preview's landing,
  // the next capture, or leaving the level.
  void sendPendingPhoto();

  loadAd& level_;
  Setup setup_;
  engine::RefPtr<engine::Sprite> homeOwned_, captureOwned_;  // until placed on entry
  engine::Sprite* parkedPreview_ = nullptr;  // the last photograph's preview, below the screen
  bool photoPending_ = false;  // the picture file holds a photograph the gallery has not had
};
