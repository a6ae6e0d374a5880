#pragma once
// The base of the seven level scenes: the skeleton every level owns, the touch plumbing they all
// share (the gate and the chrome before the level's own handling, the touch particle after) and
// the progress the soak report reads. A level overrides the hooks below; it overrides the
// engine's handlers themselves only where its touch order really differs.
#include <string>
#include <vector>

#include "game/framework/loadAd.h"
#include "game/scenes/levels/LevelSkeleton.h"

class LevelScene : public loadAd {
 public:
  explicit LevelScene(int number) : number_(number) {}

  void onEnter() override;
  // Gate closed or chrome touched: not claimed. Otherwise the level's touchBegan decides.
  bool onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  // A cancelled touch ends like a lifted one; the touch particle is stopped once more after.
  void onTouchCancelled(const engine::Touch& touch) override;
  void onAcceleration(const engine::Acceleration&) override {}

  // The capture's callback: the level's own reaction first, then the skeleton's.
  virtual void onScreenShot2(bool succeeded, const std::string& path);

  // The level's number, 1 to 7.
  int number() const { return number_; }
  // The level's steps in the order of play (the level end not among them) and the index of the
  // one it is at now. A level moves on when the next step opens (its button shows, its tool can
  // be taken), so while an animation carries it from one step to the next it is still at the
  // step before.
  virtual std::vector<std::string> stepNames() const = 0;
  virtual int stepIndex() const = 0;
  // Whether the level finishes with the level-end popup.
  virtual bool hasLevelEnd() const { return true; }

  LevelSkeleton skeleton{*this};

 protected:
  // loadAd's init, then the skeleton's creation steps with the capture wired to onScreenShot2.
  bool initLevel(LevelSkeleton::Setup setup);
  // Between the skeleton's entry (chrome placed) and loadAd's: timelines of nodes that the
  // entry brings.
  virtual void entered() {}
  // After the gate and the chrome: the level's own handling of a touch that starts.
  virtual bool touchBegan(const engine::Touch& touch) = 0;
  // After the touch particle has followed the finger.
  virtual void touchMoved(const engine::Touch&) {}
  // After the touch particle has stopped.
  virtual void touchEnded() {}

 private:
  int number_;
};
