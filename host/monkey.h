#pragma once
// The monkey: a seeded random player. Each gesture is a short list of scenario commands, mostly
// aimed at the running scene's own visible nodes, buttons (blinking ones most) before the rest:
// taps, drags of what a press picks up to a few places in turn with rubs there, rubs, long holds,
// two fingers, cancels; now and then a random point, the back key, a trip to the background, a
// pause, or a message from the platform side, well formed or not. Every finger is up again when
// a gesture ends, and every point is a whole design point, so that the lines of a gesture replay
// exactly what it did.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/geometry.h"
#include "host/scenario.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace host {

class Monkey {
 public:
  explicit Monkey(uint64_t seed) : rng_(seed) {}

  // The next gesture at this scene.
  std::vector<scenario::Command> gesture(const engine::Scene& scene);
  // Whether the last gesture took the game away from the screen under soak. The nodes it aimed
  // at (for a random point, the smallest node under it) are picked half as often after each
  // gesture that did, down to 1/1024, and twice as often again after each that did not; random
  // points on damped nodes are mostly drawn again. So the soak learns to keep to its screen
  // (the level hub is mostly doors) while still leaving it now and then, and a node that was
  // only aimed at along with a door soon counts in full again.
  void outcome(bool tookAway);

  // Whether the scene of the last gesture showed nothing but backdrops: every node there was
  // either off the screen or spread over most of it (a screen squeezed for an impossible banner
  // height, until it is entered again).
  bool sawNothingToTouch() const { return nothingToTouch_; }

  // Whether a node's name looks like something a child is meant to touch (a button, a drop
  // area, a thumbnail); such nodes are picked more often.
  static bool looksTouchable(const std::string& name);

 private:
  struct Candidate {
    engine::Rect box;  // the node's world box, cut to the design area
    double weight = 1;
    double damping = 1;
    std::string name;
  };
  void look(const engine::Scene& scene);
  std::vector<scenario::Command> drag();
  std::vector<scenario::Command> twoFingers();
  void collect(const engine::Node& node);
  double weightOf(const engine::Node& node, const engine::Rect& onScreen);
  engine::Vec2 nodePoint();
  engine::Vec2 anyPoint();
  engine::Vec2 pointIn(const engine::Rect& box);
  int uniform(int low, int high);
  double seconds(double low, double high);
  bool chance(double p);
  int rubMoves();
  std::string platformMessage();
  template <size_t N>
  const char* pick(const char* const (&texts)[N]) {
    return texts[uniform(0, static_cast<int>(N) - 1)];
  }

  std::mt19937_64 rng_;
  std::vector<Candidate> nodes_;
  std::vector<double> weights_;
  // How each node looked at the last gesture: a button whose scale or opacity has changed
  // since is blinking, the game's way of showing a child what to touch next.
  struct Look {
    float scaleX = 1, scaleY = 1;
    int opacity = 255;
    friend bool operator==(const Look&, const Look&) = default;
  };
  std::unordered_map<const engine::Node*, Look> looks_, lastLooks_;
  std::vector<std::string> aimedAt_;       // by the last gesture
  std::map<std::string, double> damping_;  // by node name
  bool nothingToTouch_ = false;
};

}  // namespace host
