#pragma once
// A node file's animations played on the node built from it. The timeline is an action that
// never finishes: run it once with node->runAction(timeline), then play animations by name.
//
// Tracks are global to the file and name their nodes; playing an animation walks its frame
// range at the file's fps and applies every track at the current frame. assets/README.md
// gives the rules for keys and tweens.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/action.h"

namespace engine {

enum class TrackProperty { Position, Scale, Rotation, Opacity, Visible, Texture };
enum class Tween { None, Linear, CubicInOut, BackInOut, BounceIn };

struct TimelineKey {
  float frame = 0;
  Vec2 value;                 // position, scale (x, y); rotation and opacity in x
  bool flag = false;          // visible
  std::string text;           // texture
  Tween tween = Tween::None;  // how the previous key moves toward this one
};

struct TimelineTrack {
  std::string node;  // "" or the target's own name: the target itself
  TrackProperty property = TrackProperty::Position;
  std::vector<TimelineKey> keys;  // by frame
};

struct TimelineData {
  std::string source;  // the file, for log lines
  float fps = 60;
  std::map<std::string, std::pair<int, int>> animations;  // first and last frame, inclusive
  std::vector<TimelineTrack> tracks;
};

class Timeline : public Action {
 public:
  static RefPtr<Timeline> create(TimelineData data);

  // Calls made before the timeline runs on a node take effect here.
  void start(Node* target) override;
  float step(float dt) override;
  void stop() override;

  // Applies the animation's first frame at once and advances from there. Unknown names are
  // ignored (logged once per name).
  void play(const std::string& name, bool loop);
  // Applies the frame and stops. No animation is current afterwards: resume() has nothing to
  // continue until the next play().
  void gotoFrameAndPause(int frame);
  void pause();
  // Continues the current animation unless it has finished.
  void resume();

  bool isPlaying() const { return playing_; }
  float currentFrame() const { return frame_; }  // fractional while playing
  const std::string& currentAnimation() const { return animation_; }
  bool hasAnimation(const std::string& name) const { return data_.animations.count(name) != 0; }
  float fps() const { return data_.fps; }

 private:
  explicit Timeline(TimelineData data) : data_(std::move(data)) {}
  void apply();
  void bindTracks();
  Node* nodeOf(size_t track) const;

  TimelineData data_;
  std::string animation_;
  int first_ = 0, last_ = 0;
  bool loop_ = false;
  bool playing_ = false;
  bool posed_ = false;  // a frame was chosen, so there is something to apply
  float frame_ = 0;
  // Per track: the descendant it drives (held, so a removed node cannot dangle), or null for
  // the target itself or a name not found. The target is never held: it owns this timeline.
  std::vector<RefPtr<Node>> nodes_;
  std::vector<bool> onTarget_;
  bool bound_ = false;
  unsigned boundRevision_ = 0;
  std::set<std::string> warned_;
};

// The timeline of a node file: its "fps" (60 when absent), "animations" and "tracks". Null, with
// one log line naming the file and the reason, when the file is missing or malformed. A file
// without animations gives an empty timeline.
RefPtr<Timeline> loadTimeline(const std::string& file);

}  // namespace engine
