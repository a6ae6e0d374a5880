/*
 * Exercises the scenario language from both ends: text goes through parse into commands, commands
 * go through format back into text, and load does the reading from disk. Two tables carry most of
 * the cases, one pairing a line with the command it must yield, the other pairing a line with the
 * error it must raise. The good table serves twice, since its commands are also formatted and
 * parsed again, so a new row there tests the writer as well as the reader. Errors are compared as
 * whole strings, which makes the wording of messages part of what is tested. The load tests work
 * on real files in a temporary directory.
 */
#include "host/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string_view>

#include <unistd.h>

#include "host/verbs.h"

namespace scenario {
// Readable failures instead of gtest's byte dump.
void PrintTo(const Target& t, std::ostream* os) {
  *os << (t.isPoint() ? "point(" : "path(") << t.text() << ")";
}
// It sits in the namespace of Command because gtest finds PrintTo by argument-dependent lookup;
// moved elsewhere it would be passed over without a compile error. The key and text are quoted so
// that an empty value or a stray space at either end shows in a failure.
void PrintTo(const Command& c, std::ostream* os) {
  *os << "{verb " << static_cast<int>(c.verb) << " line " << c.line << " a ";
  PrintTo(c.a, os);
  *os << " b ";
  PrintTo(c.b, os);
  *os << " seconds " << c.seconds << " count " << c.count << " finger " << c.finger << " event "
      << eventName(c.event) << " type " << static_cast<int>(c.type) << " flag " << c.flag
      << " absent " << c.absent << " key '" << c.key << "' text '" << c.text << "'}";
}
}  // namespace scenario

namespace {
using namespace scenario;

// The braces fill Target in order, path first and then point, so the path stays empty here and the
// point stays value-initialized in node below.
Target pt(float x, float y) {
  return {{}, {x, y}};
}
// The path is taken by value and moved into the target, so a braced list such as {"menu", "play"}
// is built once at the call.
Target node(std::vector<std::string> path) {
  return {std::move(path), {}};
}

// A row names just the fields its line sets; the rest keep the defaults of Command, and the
// comparison covers them too. "wait 0" therefore also shows that seconds starts at 0, while
// "moveto 10 20" must spell out count 10, the steps used when none are given. Designators have to
// follow the order in which Command declares its fields. Two leading numbers win over a node name
// with a finger, so "press 3 1" is the point (3, 1) and not finger 1 on a node named 3.
struct GoodLine {
  const char* line;
  Command want;
};

// clang-format off
const GoodLine kGoodLines[] = {
    {"wait 0.25", {.verb = Verb::Wait, .seconds = 0.25}},
    {"wait 0", {.verb = Verb::Wait}},
    {"wait +2.", {.verb = Verb::Wait, .seconds = 2}},
    {"wait 3600", {.verb = Verb::Wait, .seconds = 3600}},
    // Targets: two numbers make a point, anything else is a path.
    {"tap 100 200", {.verb = Verb::Tap, .a = pt(100, 200)}},
    {"tap 0 0", {.verb = Verb::Tap, .a = pt(0, 0)}},
    {"tap 640 960", {.verb = Verb::Tap, .a = pt(640, 960)}},
    {"tap menu/play", {.verb = Verb::Tap, .a = node({"menu", "play"})}},
    {"tap 3", {.verb = Verb::Tap, .a = node({"3"})}},
    {"tap grid/3", {.verb = Verb::Tap, .a = node({"grid", "3"})}},
    {"press 3 1", {.verb = Verb::Press, .a = pt(3, 1)}},
    {"press knob 2", {.verb = Verb::Press, .a = node({"knob"}), .finger = 2}},
    {"press knob 9", {.verb = Verb::Press, .a = node({"knob"}), .finger = 9}},
    {"press 10.5 20.25 1", {.verb = Verb::Press, .a = pt(10.5f, 20.25f), .finger = 1}},
    {"moveto 10 20", {.verb = Verb::MoveTo, .a = pt(10, 20), .count = 10}},
    {"moveto knob 4 1", {.verb = Verb::MoveTo, .a = node({"knob"}), .count = 4, .finger = 1}},
    {"rub sponge 6", {.verb = Verb::Rub, .a = node({"sponge"}), .count = 6}},
    {"moveto knob 100000", {.verb = Verb::MoveTo, .a = node({"knob"}), .count = 100000}},
    {"rub 10 20 6 3", {.verb = Verb::Rub, .a = pt(10, 20), .count = 6, .finger = 3}},
    {"release", {.verb = Verb::Release}},
    {"release 2", {.verb = Verb::Release, .finger = 2}},
    {"cancel 1", {.verb = Verb::Cancel, .finger = 1}},
    {"drag 10 20 300 400", {.verb = Verb::Drag, .a = pt(10, 20), .b = pt(300, 400), .count = 10}},
    {"drag a/b bin 5", {.verb = Verb::Drag, .a = node({"a", "b"}), .b = node({"bin"}), .count = 5}},
    {"drag 10 20 bin", {.verb = Verb::Drag, .a = pt(10, 20), .b = node({"bin"}), .count = 10}},
    {"back", {.verb = Verb::Back}},
    {"background", {.verb = Verb::Background}},
    {"foreground", {.verb = Verb::Foreground}},
    // Values that run to the end of the line keep inner spaces and '#'.
    {"platform {\"a\": [1, 2]} # kept", {.verb = Verb::Platform, .text = "{\"a\": [1, 2]} # kept"}},
    {"platform {broken", {.verb = Verb::Platform, .text = "{broken"}},
    {"set sound bool true", {.verb = Verb::Set, .type = Type::Bool, .flag = true, .key = "sound", .text = "true"}},
    {"set sound bool false", {.verb = Verb::Set, .type = Type::Bool, .key = "sound", .text = "false"}},
    {"set volume int -3", {.verb = Verb::Set, .count = -3, .type = Type::Int, .key = "volume", .text = "-3"}},
    {"set volume int -2147483648", {.verb = Verb::Set, .count = -2147483647 - 1, .type = Type::Int, .key = "volume", .text = "-2147483648"}},
    {"set name string  my  pet # one  ", {.verb = Verb::Set, .type = Type::String, .key = "name", .text = "my  pet # one"}},
    {"set name string", {.verb = Verb::Set, .type = Type::String, .key = "name"}},
    {"shot out/first shot.png", {.verb = Verb::Shot, .text = "out/first shot.png"}},
    {"draw", {.verb = Verb::Draw}},
    {"restart", {.verb = Verb::Restart}},
    {"route", {.verb = Verb::Route}},
    {"route menu/home", {.verb = Verb::Route, .a = node({"menu", "home"})}},
    {"monkey 500", {.verb = Verb::Monkey, .count = 500}},
    {"monkey 100000000", {.verb = Verb::Monkey, .count = 100000000}},
    {"monkey 5 panel/box", {.verb = Verb::Monkey, .a = node({"panel", "box"}), .count = 5}},
    {"expect scene Garden", {.verb = Verb::ExpectScene, .text = "Garden"}},
    {"expect sent level done", {.verb = Verb::ExpectEvent, .event = Event::Sent, .text = "level done"}},
    {"refute effect sfx/pop.wav", {.verb = Verb::RefuteEvent, .event = Event::Effect, .text = "sfx/pop.wav"}},
    {"expect music loop.ogg", {.verb = Verb::ExpectEvent, .event = Event::Music, .text = "loop.ogg"}},
    {"refute played wave", {.verb = Verb::RefuteEvent, .event = Event::Played, .text = "wave"}},
    {"expect url https://example.org/a#b", {.verb = Verb::ExpectEvent, .event = Event::Url, .text = "https://example.org/a#b"}},
    {"expect capture", {.verb = Verb::ExpectEvent, .event = Event::Capture}},
    {"refute capture my pic.png", {.verb = Verb::RefuteEvent, .event = Event::Capture, .text = "my pic.png"}},
    {"expect exit 0", {.verb = Verb::ExpectEvent, .event = Event::Exit}},
    {"refute exit 2", {.verb = Verb::RefuteEvent, .count = 2, .event = Event::Exit}},
    {"expect exit 255", {.verb = Verb::ExpectEvent, .count = 255, .event = Event::Exit}},
    {"expect setting volume 7", {.verb = Verb::ExpectSetting, .key = "volume", .text = "7"}},
    {"expect setting name", {.verb = Verb::ExpectSetting, .key = "name"}},
    {"expect setting name absent", {.verb = Verb::ExpectSetting, .absent = true, .key = "name"}},
    {"expect visible menu/play", {.verb = Verb::ExpectVisible, .a = node({"menu", "play"})}},
    {"expect hidden 10 20", {.verb = Verb::ExpectHidden, .a = pt(10, 20)}},
    {"expect opacity star 0", {.verb = Verb::ExpectOpacity, .a = node({"star"})}},
    {"expect opacity 10 20 255", {.verb = Verb::ExpectOpacity, .a = pt(10, 20), .count = 255}},
    // Comments, blanks and line endings around ordinary tokens.
    {"tap a # pressed", {.verb = Verb::Tap, .a = node({"a"})}},
    {"tap 10 #20", {.verb = Verb::Tap, .a = node({"10"})}},
    {"tap a#b", {.verb = Verb::Tap, .a = node({"a#b"})}},
    {"\t tap\ta  ", {.verb = Verb::Tap, .a = node({"a"})}},
    {"tap a\r", {.verb = Verb::Tap, .a = node({"a"})}},
    {"shot a b \r", {.verb = Verb::Shot, .text = "a b"}},
};
// clang-format on

TEST(ScenarioParse, GoodLines) {
  for (const GoodLine& c : kGoodLines) {
    // The rows share one assertion site, so the trace is what tells which input failed.
    SCOPED_TRACE(c.line);
    Scenario s;
    std::string error;
    // A fatal failure leaves the whole test, so the rows after a line that does not parse are not
    // tried in that run.
    ASSERT_TRUE(parse("t.scn", c.line, s, error)) << error;
    // The size has to be settled before commands[0] is read, because indexing an empty vector is
    // undefined.
    ASSERT_EQ(s.commands.size(), 1u);
    // The row is const and is used again by the formatting test, so the line number goes into a
    // copy. The text is a single line, which makes that number 1.
    Command want = c.want;
    want.line = 1;
    EXPECT_EQ(s.commands[0], want);
  }
}

struct BadLine {
  const char* line;
  const char* message;  // all that follows "file:line: "
};

// The expected text shows how far the parser got. "tap 1e3 5" complains about '5' because 1e3 is
// not taken as a number, so it becomes a path and the 5 is left over. In the echo rows, 39 digits
// followed by a two-byte character make 41 bytes; a cut at 40 would split the character, so 39
// bytes are shown. One literal is broken between \xa0 and 1 because a hex escape takes in all the
// hex digits that follow it. A column counts bytes from 1, while the echo shows the whole word
// around that column.
const BadLine kBadLines[] = {
    {"jump", "unknown command 'jump'"},
    {"Tap a", "unknown command 'Tap'"},
    {"tap", "tap: missing target"},
    {"tap # nothing", "tap: missing target"},
    {"tap a b", "tap: unexpected argument 'b'"},
    {"tap 1e3 5", "tap: unexpected argument '5'"},
    {"tap 641 10", "tap: point outside the design area: 641 10, want x 0..640 and y 0..960"},
    {"tap 10 960.5", "tap: point outside the design area: 10 960.5, want x 0..640 and y 0..960"},
    {"tap -0.5 10", "tap: point outside the design area: -0.5 10, want x 0..640 and y 0..960"},
    {"drag 10 20 30 -1", "drag: point outside the design area: 30 -1, want x 0..640 and y 0..960"},
    {"tap a//b", "tap: empty name in path 'a//b'"},
    {"tap /a", "tap: empty name in path '/a'"},
    {"tap a/", "tap: empty name in path 'a/'"},
    {"wait", "wait: missing seconds"},
    {"wait -1", "wait: bad seconds '-1', want a decimal number 0..3600"},
    {"wait 1s", "wait: bad seconds '1s', want a decimal number 0..3600"},
    {"wait 1e3", "wait: bad seconds '1e3', want a decimal number 0..3600"},
    {"wait 1e38", "wait: bad seconds '1e38', want a decimal number 0..3600"},
    {"wait 100000000000000000000000000000000000000",
     "wait: bad seconds '100000000000000000000000000000000000000', want a decimal number 0..3600"},
    {"wait 3600.001", "wait: bad seconds '3600.001', want a decimal number 0..3600"},
    {"wait nan", "wait: bad seconds 'nan', want a decimal number 0..3600"},
    {"wait inf", "wait: bad seconds 'inf', want a decimal number 0..3600"},
    {"wait -inf", "wait: bad seconds '-inf', want a decimal number 0..3600"},
    {"wait .", "wait: bad seconds '.', want a decimal number 0..3600"},
    {"wait 1 2", "wait: unexpected argument '2'"},
    {"press a -1", "press: bad finger id '-1', want an integer 0..9"},
    {"press a 1.5", "press: bad finger id '1.5', want an integer 0..9"},
    {"press a 10", "press: bad finger id '10', want an integer 0..9"},
    {"press a 1 2", "press: unexpected argument '2'"},
    {"moveto a 0", "moveto: bad step count '0', want an integer 1..100000"},
    {"moveto a 100001", "moveto: bad step count '100001', want an integer 1..100000"},
    {"moveto a 2 1 1", "moveto: unexpected argument '1'"},
    {"rub a", "rub: missing number of moves"},
    {"rub a 0", "rub: bad number of moves '0', want an integer 1..100000"},
    {"rub a 100001", "rub: bad number of moves '100001', want an integer 1..100000"},
    {"release x", "release: bad finger id 'x', want an integer 0..9"},
    {"cancel 1 2", "cancel: unexpected argument '2'"},
    {"drag 10 20", "drag: missing target"},
    {"drag a b -4", "drag: bad step count '-4', want an integer 1..100000"},
    {"back now", "back: unexpected argument 'now'"},
    {"draw it", "draw: unexpected argument 'it'"},
    {"monkey", "monkey: missing number of gestures"},
    {"monkey 0", "monkey: bad number of gestures '0', want an integer 1..100000000"},
    {"monkey 100000001",
     "monkey: bad number of gestures '100000001', want an integer 1..100000000"},
    {"monkey many", "monkey: bad number of gestures 'many', want an integer 1..100000000"},
    {"monkey 5 10 20", "monkey: want a node path, got the point 10 20"},
    {"monkey 5 a b", "monkey: unexpected argument 'b'"},
    {"route 10 20", "route: want a node path, got the point 10 20"},
    {"platform", "platform: missing JSON"},
    {"shot   ", "shot: missing file"},
    {"set", "set: missing key"},
    {"set k", "set: missing type"},
    {"set k float 1", "set: bad type 'float', want bool, int or string"},
    {"set k bool", "set: missing value"},
    {"set k bool yes", "set: bad bool 'yes', want true or false"},
    {"set k int 1.5", "set: bad integer '1.5', want an integer -2147483648..2147483647"},
    {"set k int 2147483648",
     "set: bad integer '2147483648', want an integer -2147483648..2147483647"},
    {"set k int 1 2", "set: unexpected argument '2'"},
    {"expect", "expect: missing what to check"},
    {"expect nothing", "expect: unknown expectation 'nothing'"},
    {"refute scene Garden", "refute: cannot refute 'scene'"},
    {"refute bogus x", "refute: unknown event 'bogus'"},
    {"expect scene", "expect scene: missing scene name"},
    {"expect scene a b", "expect scene: unexpected argument 'b'"},
    {"expect sent", "expect sent: missing name"},
    {"refute url  ", "refute url: missing URL"},
    {"expect effect", "expect effect: missing file"},
    {"expect exit", "expect exit: missing exit code"},
    {"expect exit zero", "expect exit: bad exit code 'zero', want an integer 0..255"},
    {"expect exit 256", "expect exit: bad exit code '256', want an integer 0..255"},
    {"refute exit -1", "refute exit: bad exit code '-1', want an integer 0..255"},
    {"expect setting", "expect setting: missing key"},
    {"expect visible", "expect visible: missing target"},
    {"expect opacity star", "expect opacity: missing opacity"},
    {"expect opacity star 256", "expect opacity: bad opacity '256', want an integer 0..255"},
    {"expect opacity star -1", "expect opacity: bad opacity '-1', want an integer 0..255"},
    // What a message echoes: 40 bytes at most, unseen bytes written out, a character whole.
    {"jump\x01\x7f", "unknown command 'jump\\x01\\x7f'"},
    {"wa\\it", "unknown command 'wa\\\\it'"},
    {"wait\xe2\x80\x8b 1", "unknown command 'wait\\xe2\\x80\\x8b'"},
    {"wait\xc2\xa0"
     "1",
     "unknown command 'wait\\xc2\\xa0"
     "1'"},
    {"caf\xc3\xa9", "unknown command 'caf\xc3\xa9'"},
    {"caf\xc3", "unknown command 'caf\\xc3'"},
    {"tap a b0123456789012345678901234567890123456789xyz",
     "tap: unexpected argument 'b012345678901234567890123456789012345678...'"},
    {"tap a 012345678901234567890123456789012345678\xc3\xa9",
     "tap: unexpected argument '012345678901234567890123456789012345678...'"},
    // A byte-order mark past the file's start is refused wherever it is.
    {"platform {\"a\": \"\xef\xbb\xbf\"}",
     "a byte-order mark (U+FEFF) at column 17: '\"\\xef\\xbb\\xbf\"}'"},
};

TEST(ScenarioParse, BadLinesNameFileAndLine) {
  for (const BadLine& c : kBadLines) {
    SCOPED_TRACE(c.line);
    Scenario s;
    std::string error;
    // The assertion comes before the message check because the error text matters only once parse
    // has returned false.
    ASSERT_FALSE(parse("bad.scn", c.line, s, error));
    // The match is exact, prefix included, so a change to a message in the parser needs the same
    // change in the table.
    EXPECT_EQ(error, std::string("bad.scn:1: ") + c.message);
  }
}

// Each limit at its edge: the limit itself reads, one byte more is refused with the limit said.
TEST(ScenarioParse, LimitsOfWordsLinesAndText) {
  // Exactly the longest word allowed; the cases add one more letter to step over the limit.
  std::string word(kMaxWordBytes, 'w');
  // The value comes to 7 + 65536 + 2 = 65545 bytes, far over the word limit yet accepted after
  // "platform", because text that runs to the end of the line is bound by the line limit and not
  // by the word limit.
  std::string json = "{\"s\": \"" + std::string(64 * 1024, 'j') + "\"}";
  // The input is a std::string and not a C string because two cases contain a NUL byte, which
  // would otherwise end the text early.
  struct Case {
    std::string text;
    std::string error;  // empty: it parses
  };
  // The prefix "set k string " is 13 bytes, so a value of kMaxLineBytes - 13 fills the line to
  // exactly 131072 bytes, and one byte more gives the 131073 in the message. The NUL cases pass an
  // explicit length, 7 for "tap a\0b", where the NUL is the sixth byte. An overlong first word is
  // reported as too long, not as an unknown command, so its message carries no verb.
  const Case cases[] = {
      {"route " + word, ""},
      {"route " + word + "w", "route: a word over 4096 bytes: '" + word.substr(0, 40) + "...'"},
      {word + "w", "a word over 4096 bytes: '" + word.substr(0, 40) + "...'"},
      // A word that the line could do without is still refused: a finger, the end of a line.
      {"press a " + word + "w", "press: a word over 4096 bytes: '" + word.substr(0, 40) + "...'"},
      {"back " + word + "w", "back: a word over 4096 bytes: '" + word.substr(0, 40) + "...'"},
      {"tap " + word + "w 1", "tap: a word over 4096 bytes: '" + word.substr(0, 40) + "...'"},
      // A message just over what the engine takes still fits a line.
      {"platform " + json, ""},
      {"set k string " + std::string(kMaxLineBytes - 13, 's'), ""},
      {"set k string " + std::string(kMaxLineBytes - 12, 's'), "a line over 131072 bytes (131073)"},
      {std::string("tap a\0b", 7), "a NUL byte at column 6: 'a\\x00b'"},
      {std::string("\0", 1), "a NUL byte at column 1: '\\x00'"},
  };
  for (const Case& c : cases) {
    // The longest inputs run past 128 KiB, so the trace keeps the first 60 bytes, enough to show
    // the verb.
    SCOPED_TRACE(c.text.substr(0, 60));
    Scenario s;
    std::string error;
    bool ok = parse("lim.scn", c.text, s, error);
    // This fails in both directions: a case that should parse but does not, and one that should be
    // refused but is accepted. The error is printed to explain the first kind.
    EXPECT_EQ(ok, c.error.empty()) << error;
    if (ok) {
      ASSERT_EQ(s.commands.size(), 1u);
    } else {
      EXPECT_EQ(error, "lim.scn:1: " + c.error);
    }
  }
  // The file limit is checked with newlines alone, so that no word or line limit can be hit first.
  Scenario s;
  std::string error;
  EXPECT_FALSE(parse("big.scn", std::string(kMaxFileBytes + 1, '\n'), s, error));
  // The whole text is refused, so the message gives the file name without a line number.
  EXPECT_EQ(error, "big.scn: larger than a scenario may be, 16 MiB (16777216 bytes)");
  // At exactly the limit the text parses, which also shows that a scenario of nothing but blank
  // lines is valid.
  EXPECT_TRUE(parse("big.scn", std::string(kMaxFileBytes, '\n'), s, error)) << error;
}

// Editors write a byte-order mark before the first line; it is skipped there and only there.
TEST(ScenarioParse, ByteOrderMarkOnlyAtTheStart) {
  const char kMark[] = "\xef\xbb\xbf";
  Scenario s;
  std::string error;
  // Without the skip the mark would be part of the first word, and the line would fail instead of
  // reading as "wait 1".
  ASSERT_TRUE(parse("bom.scn", std::string(kMark) + "wait 1\ntap a\n", s, error)) << error;
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].seconds, 1);

  EXPECT_FALSE(parse("bom.scn", std::string("wait 1\n") + kMark + "tap a\n", s, error));
  EXPECT_EQ(error, "bom.scn:2: a byte-order mark (U+FEFF) at column 1: '\\xef\\xbb\\xbftap'");
  // With two marks in a row the first is skipped and the second is refused at column 1, so columns
  // on the first line are counted from after the skipped mark.
  EXPECT_FALSE(parse("bom.scn", std::string(kMark) + kMark + "wait 1\n", s, error));
  EXPECT_EQ(error, "bom.scn:1: a byte-order mark (U+FEFF) at column 1: '\\xef\\xbb\\xbfwait'");
}

TEST(ScenarioParse, ErrorLineCountsCommentsAndBlankLinesAndStopsAtFirst) {
  const char* text =
      "# opening\n"
      "\n"
      "tap a\r\n"
      "   \t\n"
      "  # indented comment\n"
      "tap 700 10\n"
      "jump\n";
  Scenario s;
  // A marker value: if parse wrote to its output before it was sure of success, this name would be
  // replaced.
  s.file = "untouched";
  std::string error;
  ASSERT_FALSE(parse("dir/x.scn", text, s, error));
  EXPECT_EQ(error,
            "dir/x.scn:6: tap: point outside the design area: 700 10, want x 0..640 and y 0..960");
  EXPECT_EQ(s.file, "untouched");
  EXPECT_TRUE(s.commands.empty());
}

TEST(ScenarioParse, WholeScenarioKeepsOrderAndLines) {
  const char* text =
      "# draw a cat, then leave\n"
      "expect scene Menu\n"
      "tap menu/draw\n"
      "\n"
      "wait 0.5   # let the scene settle\n"
      "press 100 100\n"
      "moveto 300 300 20\n"
      "release\n"
      "expect sent stroke\n"
      "shot cat.png\n"
      "back\n"
      "expect exit 0";  // no final newline
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse("cat.scn", text, s, error)) << error;
  EXPECT_EQ(s.file, "cat.scn");
  // Pairs of verb and source line. The numbers skip 1 and 4, the comment and the blank line, which
  // yield no command but still count.
  const std::pair<Verb, int> want[] = {
      {Verb::ExpectScene, 2}, {Verb::Tap, 3},          {Verb::Wait, 5},        {Verb::Press, 6},
      {Verb::MoveTo, 7},      {Verb::Release, 8},      {Verb::ExpectEvent, 9}, {Verb::Shot, 10},
      {Verb::Back, 11},       {Verb::ExpectEvent, 12},
  };
  // Fatal, because the loop below indexes both sequences up to the same bound.
  ASSERT_EQ(s.commands.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.commands[i].verb, want[i].first);
    EXPECT_EQ(s.commands[i].line, want[i].second);
  }
  EXPECT_EQ(s.commands[2].seconds, 0.5);
  EXPECT_EQ(s.commands[3].a, pt(100, 100));
  // After a point the next number is the step count, so "moveto 300 300 20" has 20 steps.
  EXPECT_EQ(s.commands[4].count, 20);
  EXPECT_EQ(s.commands[6].text, "stroke");
  EXPECT_EQ(s.commands[7].text, "cat.png");
  EXPECT_EQ(s.commands[9].event, Event::Exit);
}

// What the monkey and the replay log write has to read back as exactly the command played.
TEST(ScenarioParse, FormattedLinesReadBackAsTheSameCommand) {
  // The commands are copied out of the table so that a few more can be added, ones whose values
  // are awkward to write as text.
  std::vector<Command> commands;
  for (const GoodLine& c : kGoodLines)
    commands.push_back(c.want);
  // Neither coordinate has an exact binary form, so format must write enough digits for the parser
  // to land on the same float.
  commands.push_back({.verb = Verb::Tap, .a = pt(123.456f, 0.1f)});
  // A fraction that never ends in decimal or in binary. It has to be written in full precision and
  // without an exponent, as "wait" refuses forms such as 1e3.
  commands.push_back({.verb = Verb::Wait, .seconds = 1.0 / 30});
  // The step count is the default 10 but the finger is not 0. The finger comes after the count on
  // the line, so the 10 has to be written out; "moveto 1 2 2" would read back as two steps with
  // the default finger.
  commands.push_back({.verb = Verb::MoveTo, .a = pt(1, 2), .count = 10, .finger = 2});
  commands.push_back({.verb = Verb::Rub, .a = pt(1, 2), .count = 3});
  for (const Command& want : commands) {
    std::string line = format(want);
    SCOPED_TRACE(line);
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse("t.scn", line, s, error)) << error;
    ASSERT_EQ(s.commands.size(), 1u);
    Command got = s.commands[0];
    // The formatted text carries no line number, so the parsed one is overwritten with the
    // original before the two are compared.
    got.line = want.line;
    EXPECT_EQ(got, want);
  }
}

// Each row of the verb table reads its own example as that verb, with the row's event where it
// has one, and writes it back word for word; its usage line starts with its spelling. No two
// rows write the same command, or one of them could never be written.
TEST(ScenarioParse, EveryVerbReadsAndWritesItsExample) {
  // Holds the verb and event pairs seen so far, to catch two rows that stand for the same command.
  std::set<std::pair<Verb, Event>> written;
  for (const VerbRow& row : verbs()) {
    SCOPED_TRACE(row.example);
    std::string_view form = row.form, spelling = row.spelling;
    EXPECT_EQ(form.substr(0, spelling.size()), spelling);
    // The spelling must end at a word boundary: a form that starts with "background" would
    // otherwise pass for the spelling "back".
    EXPECT_TRUE(form.size() == spelling.size() || form[spelling.size()] == ' ') << form;
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse("t.scn", row.example, s, error)) << error;
    ASSERT_EQ(s.commands.size(), 1u);
    const Command& c = s.commands[0];
    EXPECT_EQ(c.verb, row.verb);
    bool isEvent = row.verb == Verb::ExpectEvent || row.verb == Verb::RefuteEvent;
    if (isEvent) {
      EXPECT_EQ(c.event, row.event);
      // For an event row the part after the first space has to be the event's own name: a spelling
      // "expect sent" is cut after index 6 and leaves "sent".
      EXPECT_EQ(spelling.substr(spelling.find(' ') + 1), eventName(row.event));
    }
    // A verb that is not about events gets Event::Sent as a fixed filler, so a second row with the
    // same verb collides whatever its event field holds. insert reports the collision by returning
    // false in second.
    EXPECT_TRUE(written.insert({row.verb, isEvent ? row.event : Event::Sent}).second);
    // Stricter than the round trip above, which compares commands: here the text itself must come
    // back, so an example has to be written in the form that format produces.
    EXPECT_EQ(format(c), row.example);
  }
}

TEST(ScenarioParse, TargetTextForMessages) {
  EXPECT_EQ(node({"menu", "play", "icon"}).text(), "menu/play/icon");
  // A whole coordinate is written without a decimal point, the form in which the error for an
  // out-of-range point shows it.
  EXPECT_EQ(pt(10, 20.5f).text(), "10 20.5");
}

// Gives a test its own directory for scenario files. The process id in the name keeps test
// processes that run at the same time from sharing or deleting each other's files; within one
// process the tests run one after another and can reuse the name.
class ScenarioLoad : public testing::Test {
 protected:
  std::filesystem::path dir_ =
      std::filesystem::path(testing::TempDir()) / ("scenario_load_" + std::to_string(getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  // gtest runs this even after a fatal assertion in the test body, so the files do not outlive a
  // failed test.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const char* text) {
    std::string path = (dir_ / name).string();
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file. The caller can therefore load the returned path at once.
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(ScenarioLoad, ParsesFileUnderItsPath) {
  std::string path = write("ok.scn", "tap a\nwait 1\n");
  Scenario s;
  std::string error;
  ASSERT_TRUE(load(path, s, error)) << error;
  EXPECT_EQ(s.file, path);
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[1].verb, Verb::Wait);

  std::string bad = write("bad.scn", "tap a\n\nfly\n");
  ASSERT_FALSE(load(bad, s, error));
  EXPECT_EQ(error, bad + ":3: unknown command 'fly'");
}

TEST_F(ScenarioLoad, UnreadableFileSaysWhy) {
  Scenario s;
  std::string error;
  // Only the path is built; nothing creates the file.
  std::string missing = (dir_ / "none.scn").string();
  ASSERT_FALSE(load(missing, s, error));
  EXPECT_EQ(error, missing + ": cannot read: No such file or directory");

  // A directory exists but cannot be read as a file, so it takes a different way to failure than a
  // missing path.
  ASSERT_FALSE(load(dir_.string(), s, error));
  // rfind with position 0 is a starts-with test. The reason after the prefix is left open here,
  // and is printed if the check fails.
  EXPECT_EQ(error.rfind(dir_.string() + ": cannot read: ", 0), 0u) << error;
}

// A file over the limit is refused by its size, unread; a device that has no size is read one
// byte past the limit and no further.
TEST_F(ScenarioLoad, RefusesWhatIsTooLarge) {
  std::string atLimit = write("limit.scn", "");
  // The first write creates the file and yields its path; this one reopens it and fills it with
  // newlines to exactly the limit.
  std::ofstream(atLimit) << std::string(kMaxFileBytes, '\n');
  std::string sparse = write("sparse.scn", "");
  // Growing the file by its size alone avoids writing 16 MiB of data. The file must already exist,
  // hence the empty write before it.
  std::filesystem::resize_file(sparse, kMaxFileBytes + 1);
  Scenario s;
  std::string error;
  EXPECT_TRUE(load(atLimit, s, error)) << error;
  // Reading /dev/zero never reaches an end, so a load without its own bound would not return. Both
  // paths must give the same message, whether the excess is known from the size or found by
  // reading.
  for (const std::string& path : {sparse, std::string("/dev/zero")}) {
    ASSERT_FALSE(load(path, s, error));
    EXPECT_EQ(error, path + ": larger than a scenario may be, 16 MiB (16777216 bytes)");
  }
}

}  // namespace
