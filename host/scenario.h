#pragma once
// Parser for the .scn scripts the headless runner plays. It turns text into a flat list of
// commands and knows nothing of the engine beyond Vec2; running them is the executor's job.
//
// One command a line; tokens (words) are separated by spaces or tabs. A '#' that is the first
// non-blank character of a line, or that follows whitespace, starts a comment - except inside a
// value that runs to the end of the line (file, URL, JSON, event name, string setting), which keeps
// every character up to the end of the line, trimmed. So such lines cannot carry a trailing
// comment.
//
// A touch target is either a node path `name/child/...` or two numbers `X Y` in design points.
// If the next two tokens both read as numbers it is a point, otherwise the next token is a path.
// A node named like a number therefore has to be written with its parent (`grid/3`): `press 3 1`
// is the point (3, 1). Numbers are decimal with an optional sign and fraction; no exponents,
// and so no NaN or infinity. Every number has a range (the verb table's); one outside it is an
// error.
//
// Limits, each an error past it: a file of at most 16 MiB, a line of at most 128 KiB (so that a
// platform message can be sent a little over the 64 KiB the engine takes, to see it refused),
// a word of at most 4096 bytes. A byte-order mark before the first line is skipped (editors
// write one); anywhere else it is an error, and so is a NUL byte. Messages show at most the
// first 40 bytes of a word, with unseen bytes written as \xNN (engine/printable.h).
//
// The verbs, their arguments and the ranges of their values are the table in host/verbs.cpp,
// one row and one usage line each (scenario::usage() lists them).
#include <cstddef>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace scenario {

// The design area every point must lie in, edges included.
constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 960;

// The limits above.
constexpr size_t kMaxFileBytes = size_t{16} << 20;
constexpr size_t kMaxLineBytes = size_t{128} << 10;
constexpr size_t kMaxWordBytes = 4096;
constexpr double kMaxWaitSeconds = 3600;
constexpr int kMaxFinger = 9;
constexpr int kMaxSteps = 100000;  // moveto's and drag's steps, rub's moves
constexpr int kMaxGestures = 100000000;
constexpr int kMaxExitCode = 255;

struct Target {
  std::vector<std::string> path{};  // node names from the scene down; empty for a point
  engine::Vec2 point{};             // design points, only when isPoint()

  bool isPoint() const { return path.empty(); }
  // "a/b/c" or "X Y", for messages.
  std::string text() const;
  friend bool operator==(const Target&, const Target&) = default;
};

enum class Verb {
  Wait,
  Tap,
  Press,
  MoveTo,
  Rub,
  Release,
  Cancel,
  Drag,
  Back,
  Background,
  Foreground,
  Platform,
  Set,
  Shot,
  Draw,
  Restart,
  Route,
  Monkey,
  ExpectScene,
  ExpectEvent,
  RefuteEvent,
  ExpectSetting,
  ExpectVisible,
  ExpectHidden,
  ExpectOpacity,
};

// What an expect/refute event line is about.
enum class Event { Sent, Effect, Music, Played, Url, Capture, Exit };
// The word used in scripts: "sent", "effect", ...
const char* eventName(Event event);

enum class Type { Bool, Int, String };

// A verb fills the fields its row's arguments name (host/verbs.h says where each slot goes:
// a target into a, a number of moves or steps into count, ...); the rest keep their defaults.
struct Command {
  Verb verb = Verb::Wait;
  int line = 0;  // 1-based line in the file
  Target a{}, b{};
  double seconds = 0;
  int count = 0;
  int finger = 0;
  Event event = Event::Sent;
  Type type = Type::String;
  bool flag = false;
  bool absent = false;
  std::string key{};
  std::string text{};
  friend bool operator==(const Command&, const Command&) = default;
};

struct Scenario {
  std::string file;  // as given to parse/load, for the executor's messages
  std::vector<Command> commands;
};

// Parses a whole script. On success fills `out` and returns true. On the first bad line returns
// false with `error` set to "FILE:LINE: message" and leaves `out` untouched.
bool parse(const std::string& fileName, const std::string& text, Scenario& out, std::string& error);

// The line that parses back into `c` (its line number aside): targets as written (points in
// the shortest decimals that read back exactly), counts and fingers only where they differ from
// the defaults. A path whose first name reads as a number cannot be written; see above.
std::string format(const Command& c);

// Reads `path` and parses it under that name. An unreadable file gives
// "PATH: cannot read: reason"; one over kMaxFileBytes is refused having read at most one byte
// more than that.
bool load(const std::string& path, Scenario& out, std::string& error);

}  // namespace scenario
