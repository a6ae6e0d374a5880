/*
 * Plays keyframe animations on a node tree and reads them from JSON. loadTimeline runs a
 * TimelineReader over the document to fill a TimelineData, which the Timeline then takes over.
 * play, gotoFrameAndPause and step choose a frame; apply then binds tracks to nodes if needed and
 * sets properties from the keys around that frame. The key lookup relies on the order by frame
 * that the reader establishes. A frame chosen before start is remembered and applied once there is
 * a target.
 */
#include "engine/timeline.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ease.h"
#include "engine/files.h"
#include "engine/jsonfile.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/sprite.h"

namespace engine {
namespace {

float ease(Tween tween, float t) {
  switch (tween) {
    case Tween::CubicInOut:
      return easeCubicInOut(t);
    case Tween::BackInOut:
      return easeBackInOut(t);
    case Tween::BounceIn:
      return easeBounceIn(t);
    case Tween::None:
    case Tween::Linear:
      break;
  }
  return t;
}

// `v` is the (possibly tweened) number pair. Flags and pictures come from the held key, so they
// switch at the next key's frame and never tween.
void applyValue(Node* node, TrackProperty p, Vec2 v, const TimelineKey& held) {
  switch (p) {
    case TrackProperty::Position:
      node->setPosition(v);
      break;
    case TrackProperty::Scale:
      node->setScale(v.x, v.y);
      break;
    case TrackProperty::Rotation:
      node->setRotation(v.x);
      break;
    case TrackProperty::Opacity:
      // Tweened opacity is fractional; rounding sets 127.6 as 128, where a plain cast would give
      // 127.
      node->setOpacity(static_cast<int>(std::lround(v.x)));
      break;
    case TrackProperty::Visible:
      node->setVisible(held.flag);
      break;
    case TrackProperty::Texture:
      // Re-setting the same picture every frame would only cost cache look-ups.
      if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->texturePath() != held.text)
        sprite->setTexture(held.text);
      break;
  }
}

// The last key at or before the frame, moved toward the next key when that one names a tween.
void applyTrack(const TimelineTrack& track, Node* node, float frame) {
  const std::vector<TimelineKey>& keys = track.keys;
  // Finds the first key strictly after the frame, so a key exactly on the frame is already the
  // held one.
  auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                               [](float f, const TimelineKey& k) { return f < k.frame; });
  // Before its first key a track sets nothing, and the node keeps what it had.
  if (next == keys.begin()) return;
  const TimelineKey& held = *(next - 1);
  if (next == keys.end() || next->tween == Tween::None) {
    applyValue(node, track.property, held.value, held);
    return;
  }
  // The divisor is above 0, because next lies strictly after the frame and held at or before it.
  // With linear keys of 0 at frame 0 and 100 at frame 10, frame 2.5 gives t = 0.25 and the value
  // 25.
  float t = ease(next->tween, (frame - held.frame) / (next->frame - held.frame));
  applyValue(node, track.property, held.value + (next->value - held.value) * t, held);
}

}  // namespace

RefPtr<Timeline> Timeline::create(TimelineData data) {
  return RefPtr<Timeline>(new Timeline(std::move(data)));
}

void Timeline::start(Node* target) {
  Action::start(target);
  // Bindings from an earlier run may belong to another target, so apply() must look the nodes up
  // again.
  bound_ = false;
  apply();
}

float Timeline::step(float dt) {
  if (stopped_ || !playing_) return 0;
  frame_ += dt * data_.fps;
  if (frame_ >= last_) {
    float length = static_cast<float>(last_ - first_);
    if (loop_ && length > 0) {
      // Carries the overshoot into the next round: for the range 10 to 20, frame 23 becomes 10 +
      // fmod(13, 10) = 13. Reaching 20 exactly wraps to 10.
      frame_ = first_ + std::fmod(frame_ - first_, length);
    } else if (loop_) {
      // A one-frame range has length 0, and fmod by 0 would give NaN, so the loop stays on its
      // frame.
      frame_ = first_;
    } else {
      // Clamping makes apply() below set the exact final pose, and resume() recognises a finished
      // animation by this frame.
      frame_ = last_;
      playing_ = false;
    }
  }
  apply();
  return 0;
}

// Releases the held nodes but keeps the frame and the playing state, so a later start continues
// from there.
void Timeline::stop() {
  Action::stop();
  nodes_.clear();
  bound_ = false;
}

void Timeline::play(const std::string& name, bool loop) {
  auto it = data_.animations.find(name);
  // An unknown name leaves the current animation and frame as they were. insert reports true just
  // the first time, which limits the log to one line per name.
  if (it == data_.animations.end()) {
    if (warned_.insert(name).second)
      log("timeline: %s: no animation \"%s\"", data_.source.c_str(), name.c_str());
    return;
  }
  animation_ = name;
  std::tie(first_, last_) = it->second;
  loop_ = loop;
  frame_ = first_;
  playing_ = true;
  posed_ = true;
  observe("played", name, loop ? "loop" : "");
  apply();
}

void Timeline::gotoFrameAndPause(int frame) {
  // first_, last_ and loop_ keep the earlier animation's values, so the empty name is what stops
  // resume() from continuing.
  animation_.clear();
  playing_ = false;
  posed_ = true;
  frame_ = static_cast<float>(frame);
  apply();
}

void Timeline::pause() {
  playing_ = false;
}

void Timeline::resume() {
  bool finished = !loop_ && frame_ >= last_;
  if (!animation_.empty() && !finished) playing_ = true;
}

void Timeline::apply() {
  if (!target_ || !posed_) return;
  // A changed tree may have dropped a track's node or brought one in.
  if (!bound_ || boundRevision_ != Node::treeRevision()) bindTracks();
  for (size_t i = 0; i < data_.tracks.size(); ++i) {
    if (Node* node = nodeOf(i)) applyTrack(data_.tracks[i], node, frame_);
  }
}

// Looks the nodes up by name once per binding instead of on every frame. Both vectors get one
// entry per track, so nodeOf can index them by track. The target's own name wins over a descendant
// that shares it.
void Timeline::bindTracks() {
  nodes_.assign(data_.tracks.size(), nullptr);
  onTarget_.assign(data_.tracks.size(), false);
  for (size_t i = 0; i < data_.tracks.size(); ++i) {
    const std::string& name = data_.tracks[i].node;
    onTarget_[i] = name.empty() || name == target_->name();
    if (!onTarget_[i]) nodes_[i] = RefPtr<Node>(target_->findByName(name));
  }
  bound_ = true;
  boundRevision_ = Node::treeRevision();
}

Node* Timeline::nodeOf(size_t track) const {
  return onTarget_[track] ? target_ : nodes_[track].get();
}

// --- reading the file ---

namespace {

struct PropertyRule {
  const char* name;
  TrackProperty property;
  const char* expected;
};

const PropertyRule kProperties[] = {
    {"position", TrackProperty::Position, "[x, y]"},
    {"scale", TrackProperty::Scale, "a number or [sx, sy]"},
    {"rotation", TrackProperty::Rotation, "a number"},
    {"opacity", TrackProperty::Opacity, "a number"},
    {"visible", TrackProperty::Visible, "true or false"},
    {"texture", TrackProperty::Texture, "a string"},
};

const std::pair<const char*, Tween> kTweens[] = {
    {"linear", Tween::Linear},
    {"cubicInOut", Tween::CubicInOut},
    {"backInOut", Tween::BackInOut},
    {"bounceIn", Tween::BounceIn},
};

// Stores the value in the field its property uses and returns whether the JSON type fits. On
// failure the key may be partly filled; readKey then drops it.
bool readValue(TrackProperty p, const json_t* v, TimelineKey& key) {
  switch (p) {
    case TrackProperty::Position:
      return jsonVec2(v, key.value);
    case TrackProperty::Scale:
      return jsonScale(v, key.value);
    case TrackProperty::Rotation:
    case TrackProperty::Opacity:
      return jsonNumber(v, key.value.x);
    case TrackProperty::Visible:
      key.flag = json_is_true(v);
      return json_is_boolean(v);
    case TrackProperty::Texture:
      key.text = json_string_value(v) ? json_string_value(v) : "";
      return json_is_string(v);
  }
  return false;
}

// Reads section by section and stops at the first failure, keeping its reason. The output may then
// be half filled, so the caller must discard it. Document and output are only referenced and must
// outlive the reader.
class TimelineReader {
 public:
  TimelineReader(const json_t* doc, TimelineData& out) : doc_(doc), out_(out) {}
  bool read();
  const std::string& reason() const { return reason_; }
  const std::set<std::string>& unknownTweens() const { return unknownTweens_; }

 private:
  bool readFps();
  bool readAnimations();
  bool readTracks();
  bool readTrack(const json_t* obj, const std::string& who);
  bool readKey(const json_t* arr, const PropertyRule& rule, const std::string& who);
  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  const json_t* doc_;
  TimelineData& out_;
  std::string reason_;
  std::set<std::string> unknownTweens_;
};

bool TimelineReader::read() {
  return readFps() && readAnimations() && readTracks();
}

bool TimelineReader::readFps() {
  const json_t* fps = json_object_get(doc_, "fps");
  if (fps && (!jsonNumber(fps, out_.fps) || out_.fps <= 0))
    return fail("\"fps\" must be a number above 0");
  return true;
}

bool TimelineReader::readAnimations() {
  const json_t* anims = json_object_get(doc_, "animations");
  if (!anims) return true;
  if (!json_is_object(anims)) return fail("\"animations\" must be an object");
  const char* name;
  const json_t* range;
  json_object_foreach(const_cast<json_t*>(anims), name, range) {
    const json_t* a = json_array_get(range, 0);
    const json_t* b = json_array_get(range, 1);
    // For a range that is not an array the size is 0, so the test fails. The lower bound on a, the
    // upper bound on b and a <= b together keep both within int, so the casts below lose nothing.
    bool ok = json_array_size(range) == 2 && json_is_integer(a) && json_is_integer(b) &&
              json_integer_value(a) >= INT_MIN && json_integer_value(b) <= INT_MAX &&
              json_integer_value(a) <= json_integer_value(b);
    if (!ok)
      return fail("animation \"" + std::string(name) +
                  "\" must be [firstFrame, lastFrame], integers, first <= last");
    out_.animations[name] = {static_cast<int>(json_integer_value(a)),
                             static_cast<int>(json_integer_value(b))};
  }
  return true;
}

bool TimelineReader::readTracks() {
  const json_t* tracks = json_object_get(doc_, "tracks");
  if (!tracks) return true;
  if (!json_is_array(tracks)) return fail("\"tracks\" must be an array");
  for (size_t i = 0; i < json_array_size(tracks); ++i) {
    if (!readTrack(json_array_get(tracks, i), "track " + std::to_string(i))) return false;
  }
  return true;
}

bool TimelineReader::readTrack(const json_t* obj, const std::string& who) {
  if (!json_is_object(obj)) return fail(who + " is not an object");
  const json_t* node = json_object_get(obj, "node");
  if (node && !json_is_string(node)) return fail(who + ": \"node\" must be a string");
  const char* property = json_string_value(json_object_get(obj, "property"));
  auto rule = std::find_if(std::begin(kProperties), std::end(kProperties),
                           [&](auto& r) { return property && std::string(property) == r.name; });
  if (rule == std::end(kProperties))
    return fail(who +
                ": \"property\" must be position, scale, rotation, opacity, visible or texture");
  const json_t* keys = json_object_get(obj, "keys");
  if (!json_is_array(keys)) return fail(who + ": \"keys\" must be an array");
  // The track is added before its keys are read, because readKey appends to the last track.
  out_.tracks.push_back({node ? json_string_value(node) : "", rule->property, {}});
  std::string where = who + " (\"" + out_.tracks.back().node + "\" " + rule->name + ")";
  for (size_t i = 0; i < json_array_size(keys); ++i) {
    if (!readKey(json_array_get(keys, i), *rule, where + " key " + std::to_string(i))) return false;
  }
  // The file may list keys in any order. Stable sorting keeps file order among equal frames: with
  // two keys at frame 10, a tween runs toward the first, and from frame 10 on the second is held.
  std::stable_sort(out_.tracks.back().keys.begin(), out_.tracks.back().keys.end(),
                   [](const TimelineKey& a, const TimelineKey& b) { return a.frame < b.frame; });
  return true;
}

bool TimelineReader::readKey(const json_t* arr, const PropertyRule& rule, const std::string& who) {
  size_t n = json_array_size(arr);
  TimelineKey key;
  if ((n != 2 && n != 3) || !jsonNumber(json_array_get(arr, 0), key.frame))
    return fail(who + " must be [frame, value] or [frame, value, tween]");
  if (!readValue(rule.property, json_array_get(arr, 1), key))
    return fail(who + ": the value must be " + rule.expected);
  if (n == 3) {
    const char* tween = json_string_value(json_array_get(arr, 2));
    if (!tween) return fail(who + ": the tween must be a string");
    auto known = std::find_if(std::begin(kTweens), std::end(kTweens),
                              [&](auto& t) { return std::string(tween) == t.first; });
    // An unknown tween is no error: the key plays as linear and the name is collected for
    // loadTimeline to log. Without a third element the tween stays None, and the value jumps at
    // this key.
    key.tween = known == std::end(kTweens) ? Tween::Linear : known->second;
    if (known == std::end(kTweens)) unknownTweens_.insert(tween);
  }
  out_.tracks.back().keys.push_back(std::move(key));
  return true;
}

}  // namespace

RefPtr<Timeline> loadTimeline(const std::string& file) {
  std::string reason;
  Json doc = readJsonObject(file, reason);
  TimelineData data;
  TimelineReader reader(doc.get(), data);
  if (doc && !reader.read()) reason = reader.reason();
  if (!reason.empty()) {
    logOnce(Files::instance().identity(file), "timeline: %s: %s", file.c_str(), reason.c_str());
    return nullptr;
  }
  // The tween's name is part of the log key, so several unknown names in one file do not share a
  // key.
  for (const std::string& tween : reader.unknownTweens())
    logOnce(Files::instance().identity(file) + " tween " + tween,
            "timeline: %s: unknown tween \"%s\", played as linear", file.c_str(), tween.c_str());
  data.source = file;
  return Timeline::create(std::move(data));
}

}  // namespace engine
