/*
 * Holds the script language as data. Each row gives a verb's words, its Verb and Event, its
 * arguments in the order they are written, an example line, and the form and note for the usage
 * text. The argument constants come first, so that rows taking the same kind of value share one
 * range. verbs() hands out the table and usage() prints from the same rows, so a new row appears
 * in both. The ranges repeated in the notes are plain text and must be changed by hand along with
 * the limits.
 */
#include "host/verbs.h"

#include <algorithm>
#include <limits>

namespace scenario {
namespace {

// A target takes one word or two. In `press 100 200.5 1` the first two words are numbers and make
// the point, leaving 1 for the finger; in `moveto knob 10 1` knob is a path, leaving 10 steps and
// finger 1.
constexpr Arg kA{Slot::A};
// The second target, used by drag alone. `drag 10 20 bin 5` reads (10, 20) as A, bin as B and 5 as
// the steps.
constexpr Arg kB{Slot::B};
// Where two numbers follow the name they are the lowest and highest value accepted, both included.
constexpr Arg kFinger{Slot::Finger, "finger id", 0, kMaxFinger};
// Comes before the finger in moveto's row, so a script has to write the steps in order to name a
// finger.
constexpr Arg kSteps{Slot::Steps, "step count", 1, kMaxSteps};
// Takes a node path only, not a point, and is optional in both rows that use it, route and monkey.
constexpr Arg kPath{Slot::Path};
constexpr Arg kKey{Slot::Key, "key"};
// The limit is a double and the range is given in whole numbers, hence the cast; 3600 loses
// nothing by it.
constexpr Arg kSeconds{Slot::Seconds, "seconds", 0, static_cast<int>(kMaxWaitSeconds)};
// This and the next three share the Count slot and differ in name and range, so a row can use only
// one of them.
constexpr Arg kMoves{Slot::Count, "number of moves", 1, kMaxSteps};
constexpr Arg kGestures{Slot::Count, "number of gestures", 1, kMaxGestures};
constexpr Arg kExitCode{Slot::Count, "exit code", 0, kMaxExitCode};
constexpr Arg kOpacity{Slot::Count, "opacity", 0, 255};
constexpr Arg kJson{Slot::Rest, "JSON"};
constexpr Arg kFile{Slot::Rest, "file"};
constexpr Arg kName{Slot::Rest, "name"};
constexpr Arg kUrl{Slot::Rest, "URL"};
// Unlike the Rest arguments it may be left out, as in `refute capture`.
constexpr Arg kText{Slot::Text};
constexpr Arg kScene{Slot::Word, "scene name"};
constexpr Arg kSetting{Slot::Setting};
// The range covers every int and matters only for `set KEY int`; bool and string values are not
// numbers.
constexpr Arg kTyped{Slot::Typed, "integer", std::numeric_limits<int>::min(),
                     std::numeric_limits<int>::max()};

// clang-format off
constexpr VerbRow kVerbs[] = {
    {"wait", Verb::Wait, {}, {kSeconds}, "wait 0.5",
     "wait S", "S seconds, 0..3600"},
    {"tap", Verb::Tap, {}, {kA}, "tap menu/play",
     "tap P", "a point: X 0..640, Y 0..960; or a node path"},
    {"press", Verb::Press, {}, {kA, kFinger}, "press 100 200.5 1",
     "press P [finger]", "finger: integer 0..9, default 0"},
    {"moveto", Verb::MoveTo, {}, {kA, kSteps, kFinger}, "moveto knob 10 1",
     "moveto P [steps] [finger]", "steps: integer 1..100000 (a frame each), default 10"},
    {"rub", Verb::Rub, {}, {kA, kMoves, kFinger}, "rub sponge 6 2",
     "rub P N [finger]", "N moves, integer 1..100000, 4 points either side of P"},
    {"release", Verb::Release, {}, {kFinger}, "release 1",
     "release [finger]", ""},
    {"cancel", Verb::Cancel, {}, {kFinger}, "cancel 1",
     "cancel [finger]", ""},
    {"drag", Verb::Drag, {}, {kA, kB, kSteps}, "drag 10 20 bin 5",
     "drag A B [steps]", "steps as moveto's"},
    {"back", Verb::Back, {}, {}, "back",
     "back", "the back key, down and up"},
    {"background", Verb::Background, {}, {}, "background",
     "background", ""},
    {"foreground", Verb::Foreground, {}, {}, "foreground",
     "foreground", ""},
    {"platform", Verb::Platform, {}, {kJson}, "platform {\"a\": [1, 2]}",
     "platform JSON", "raw, not checked: broken JSON is allowed on purpose"},
    {"set", Verb::Set, {}, {kKey, kTyped}, "set sound bool true",
     "set KEY bool|int|string VALUE", "true/false; -2147483648..2147483647; rest of line"},
    {"shot", Verb::Shot, {}, {kFile}, "shot out/menu.png",
     "shot FILE", ""},
    {"draw", Verb::Draw, {}, {}, "draw",
     "draw", "draws the frame as a shot does, writing nothing"},
    {"restart", Verb::Restart, {}, {}, "restart",
     "restart", "closes the game and launches it again on the same data"},
    {"route", Verb::Route, {}, {kPath}, "route menu/home",
     "route [PATH]", "a way back for the monkey (host/soak_driver.h)"},
    {"monkey", Verb::Monkey, {}, {kGestures, kPath}, "monkey 500 panel/box",
     "monkey N [PATH]", "N random gestures, 1..100000000, while PATH shows"},
    {"expect scene", Verb::ExpectScene, {}, {kScene}, "expect scene MainMenu",
     "expect scene NAME", ""},
    {"expect sent", Verb::ExpectEvent, Event::Sent, {kName}, "expect sent level done",
     "expect sent NAME", "after the event the previous one matched"},
    {"refute sent", Verb::RefuteEvent, Event::Sent, {kName}, "refute sent level done",
     "refute sent NAME", ""},
    {"expect effect", Verb::ExpectEvent, Event::Effect, {kFile}, "expect effect sounds/pop.mp3",
     "expect effect FILE", ""},
    {"refute effect", Verb::RefuteEvent, Event::Effect, {kFile}, "refute effect sounds/pop.mp3",
     "refute effect FILE", ""},
    {"expect music", Verb::ExpectEvent, Event::Music, {kFile}, "expect music sounds/loop.mp3",
     "expect music FILE", ""},
    {"refute music", Verb::RefuteEvent, Event::Music, {kFile}, "refute music sounds/loop.mp3",
     "refute music FILE", ""},
    {"expect played", Verb::ExpectEvent, Event::Played, {kFile}, "expect played policyInComing",
     "expect played ANIM", ""},
    {"refute played", Verb::RefuteEvent, Event::Played, {kFile}, "refute played policyInComing",
     "refute played ANIM", ""},
    {"expect url", Verb::ExpectEvent, Event::Url, {kUrl}, "expect url https://example.org/a#b",
     "expect url URL", ""},
    {"refute url", Verb::RefuteEvent, Event::Url, {kUrl}, "refute url https://example.org/a#b",
     "refute url URL", ""},
    {"expect capture", Verb::ExpectEvent, Event::Capture, {kText}, "expect capture my pic.png",
     "expect capture [FILE]", "a capture whose file ends in FILE, or any"},
    {"refute capture", Verb::RefuteEvent, Event::Capture, {kText}, "refute capture",
     "refute capture [FILE]", ""},
    {"expect exit", Verb::ExpectEvent, Event::Exit, {kExitCode}, "expect exit 0",
     "expect exit CODE", "CODE: 0..255"},
    {"refute exit", Verb::RefuteEvent, Event::Exit, {kExitCode}, "refute exit 2",
     "refute exit CODE", ""},
    {"expect setting", Verb::ExpectSetting, {}, {kKey, kSetting}, "expect setting name absent",
     "expect setting KEY [VALUE]", "rest of line, may be \"\"; `absent`: unset"},
    {"expect visible", Verb::ExpectVisible, {}, {kA}, "expect visible menu/play",
     "expect visible P", ""},
    {"expect hidden", Verb::ExpectHidden, {}, {kA}, "expect hidden 10 20",
     "expect hidden P", ""},
    {"expect opacity", Verb::ExpectOpacity, {}, {kA, kOpacity}, "expect opacity star 255",
     "expect opacity P N", "N: 0..255"},
};
// clang-format on

// The column the notes start in: past the longest form.
constexpr size_t kNoteColumn = 32;

}  // namespace

// The span points into a constant array with static storage, so callers may keep it.
std::span<const VerbRow> verbs() {
  return kVerbs;
}

std::string usage() {
  std::string text;
  for (const VerbRow& row : kVerbs) {
    std::string line = std::string("  ") + row.form;
    // Pads with spaces up to the note column, or by one space if the form is longer. The longest
    // form, that of set, is 31 characters with its indent, so its note still lines up at 32. A row
    // with an empty note is not padded, which avoids trailing spaces; the note must therefore be
    // an empty string and not null.
    if (*row.note) line.resize(std::max(line.size() + 1, kNoteColumn), ' ');
    text += line + row.note + "\n";
  }
  return text;
}

}  // namespace scenario
