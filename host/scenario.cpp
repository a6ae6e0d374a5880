#include "host/scenario.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

#include <sys/stat.h>

#include "engine/printable.h"

namespace scenario {
namespace {

// '\r' counts as blank so files saved with CRLF endings read the same.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr char kByteOrderMark[] = "\xef\xbb\xbf";

std::string range(long long low, long long high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

// "FILE:LINE: ", the name shown as printable() shows it.
std::string where(const std::string& fileName, int line) {
  return engine::printable(fileName, engine::kEchoPathBytes) + ":" + std::to_string(line) + ": ";
}

std::string tooLarge(const std::string& fileName) {
  return engine::printable(fileName, engine::kEchoPathBytes) + ": larger than a scenario may be, " +
         std::to_string(kMaxFileBytes >> 20) + " MiB (" + std::to_string(kMaxFileBytes) + " bytes)";
}

// A byte no scenario line may hold: a NUL (which would cut the text short where the engine
// takes it as a C string) or a byte-order mark past the file's start, which an editor adds
// unseen. The message shows the word it is in and its column.
bool strayByte(std::string_view line, std::string& error) {
  size_t at = std::min(line.find('\0'), line.find(kByteOrderMark));
  if (at == std::string_view::npos) return false;
  size_t start = line.find_last_of(" \t", at);
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string_view word = line.substr(start, line.find_first_of(" \t", at) - start);
  error = std::string(line[at] == '\0' ? "a NUL byte" : "a byte-order mark (U+FEFF)") +
          " at column " + std::to_string(at + 1) + ": " + engine::quoted(word);
  return true;
}

// Decimal with optional sign and fraction. Stricter than from_chars on purpose: "1e3", "inf"
// and "nan" are not numbers here, so they stay node names and a NaN never reaches a touch.
bool readNumber(std::string_view s, double& value) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i]))
    ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i]))
      ++i, ++digits;
  }
  if (digits == 0 || i != s.size()) return false;
  // A stream in the classic locale rather than from_chars: some standard libraries (the web
  // build's) have no floating-point from_chars, and strtod would follow the process's locale.
  std::istringstream in{std::string(s)};
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail();
}

bool readInt(std::string_view s, int& value) {
  std::string_view body = !s.empty() && s[0] == '+' ? s.substr(1) : s;
  if (body.empty() || body[0] == '+') return false;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  return ec == std::errc() && end == body.data() + body.size();
}

// The shortest plain decimals that read back as the same number (no exponent, which the parser
// refuses): the fewest fraction digits that round-trip through readNumber.
template <class T>
std::string decimal(T value) {
  char buf[400];
  for (int digits = 0; digits <= 40; ++digits) {
    int n = std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(value));
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "0";
    double back = 0;
    if (readNumber(buf, back) && static_cast<T>(back) == value) break;
  }
  std::string text(buf);
  return text == "-0" ? "0" : text;
}

// Walks one line. token() stops at a comment; rest() takes everything left, comment or not.
class Cursor {
 public:
  explicit Cursor(std::string_view line) : s_(line) {}

  // The next token, or empty at the end of the line or at a comment.
  std::string_view token() {
    skipBlanks();
    if (pos_ == s_.size() || s_[pos_] == '#') return {};
    size_t start = pos_;
    while (pos_ < s_.size() && !isBlank(s_[pos_]))
      ++pos_;
    return s_.substr(start, pos_ - start);
  }

  std::string_view rest() {
    skipBlanks();
    std::string_view r = s_.substr(pos_);
    while (!r.empty() && isBlank(r.back()))
      r.remove_suffix(1);
    pos_ = s_.size();
    return r;
  }

  size_t mark() const { return pos_; }
  void reset(size_t mark) { pos_ = mark; }

 private:
  void skipBlanks() {
    while (pos_ < s_.size() && isBlank(s_[pos_]))
      ++pos_;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Parses one non-empty line into a command; on failure `error` holds the message without the
// file:line prefix.
class LineParser {
 public:
  LineParser(std::string_view line, Command& cmd) : in_(line), cmd_(cmd) {}

  // False with an empty error when the line holds nothing but blanks or a comment.
  bool parse() {
    bool ok = verb();
    // A word too long is the error even where the line went on to read as whole without it.
    return ok && error_.empty();
  }

  const std::string& error() const { return error_; }

 private:
  // The next word. One over the length limit is an error, and reads as the end of the line so
  // that whatever the caller says of that is not the message.
  std::string_view token() {
    std::string_view t = in_.token();
    if (t.size() <= kMaxWordBytes) return t;
    fail("a word over " + std::to_string(kMaxWordBytes) + " bytes: " + engine::quoted(t));
    return {};
  }

  bool verb() {
    std::string_view word = token();
    if (word.empty()) return false;
    name_ = std::string(word);
    if (word == "wait") {
      cmd_.verb = Verb::Wait;
      std::string_view t = token();
      if (t.empty()) return fail("missing seconds");
      if (!readNumber(t, cmd_.seconds) || cmd_.seconds < 0 || cmd_.seconds > kMaxWaitSeconds) {
        return fail("bad seconds " + engine::quoted(t) + ", want a decimal number " +
                    range(0, static_cast<long long>(kMaxWaitSeconds)));
      }
      return end();
    }
    if (word == "tap") {
      cmd_.verb = Verb::Tap;
      return target(cmd_.a) && end();
    }
    if (word == "press") {
      cmd_.verb = Verb::Press;
      return target(cmd_.a) && optionalFinger() && end();
    }
    if (word == "moveto") {
      cmd_.verb = Verb::MoveTo;
      return target(cmd_.a) && optionalSteps() && optionalFinger() && end();
    }
    if (word == "rub") {
      cmd_.verb = Verb::Rub;
      if (!target(cmd_.a)) return false;
      std::string_view t = token();
      if (t.empty()) return fail("missing number of moves");
      if (!integer(t, "number of moves", 1, kMaxSteps, cmd_.count)) return false;
      return optionalFinger() && end();
    }
    if (word == "release" || word == "cancel") {
      cmd_.verb = word == "release" ? Verb::Release : Verb::Cancel;
      return optionalFinger() && end();
    }
    if (word == "drag") {
      cmd_.verb = Verb::Drag;
      return target(cmd_.a) && target(cmd_.b) && optionalSteps() && end();
    }
    static constexpr std::pair<std::string_view, Verb> kBare[] = {
        {"back", Verb::Back}, {"background", Verb::Background}, {"foreground", Verb::Foreground},
        {"draw", Verb::Draw}, {"restart", Verb::Restart},
    };
    for (auto [bare, verb] : kBare) {
      if (word == bare) {
        cmd_.verb = verb;
        return end();
      }
    }
    if (word == "monkey") return monkey();
    if (word == "route") {
      cmd_.verb = Verb::Route;
      return optionalPath() && end();
    }
    if (word == "platform") {
      cmd_.verb = Verb::Platform;
      return restRequired("JSON");
    }
    if (word == "set") return set();
    if (word == "shot") {
      cmd_.verb = Verb::Shot;
      return restRequired("file");
    }
    if (word == "expect" || word == "refute") return expectation(word == "expect");
    name_.clear();
    return fail("unknown command " + engine::quoted(word));
  }

  // The first failure of a line is its message.
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = name_.empty() ? message : name_ + ": " + message;
    return false;
  }

  bool end() {
    std::string_view t = token();
    return t.empty() || fail("unexpected argument " + engine::quoted(t));
  }

  bool restRequired(const char* what) {
    cmd_.text = std::string(in_.rest());
    return !cmd_.text.empty() || fail(std::string("missing ") + what);
  }

  bool target(Target& out) {
    size_t mark = in_.mark();
    std::string_view first = token();
    if (first.empty()) return fail("missing target");
    std::string_view second = token();
    double x, y;
    if (readNumber(first, x) && readNumber(second, y)) {
      if (x < 0 || x > kDesignWidth || y < 0 || y > kDesignHeight) {
        return fail("point outside the design area: " + engine::printable(first) + " " +
                    engine::printable(second) + ", want x 0.." + decimal(kDesignWidth) +
                    " and y 0.." + decimal(kDesignHeight));
      }
      out.point = {static_cast<float>(x), static_cast<float>(y)};
      return true;
    }
    in_.reset(mark);
    in_.token();
    size_t start = 0;
    while (true) {
      size_t slash = first.find('/', start);
      std::string_view name = first.substr(start, slash - start);
      if (name.empty()) return fail("empty name in path " + engine::quoted(first));
      out.path.emplace_back(name);
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  }

  bool integer(std::string_view t, const char* what, int low, int high, int& out) {
    if (readInt(t, out) && out >= low && out <= high) return true;
    return fail(std::string("bad ") + what + " " + engine::quoted(t) + ", want an integer " +
                range(low, high));
  }

  bool optionalSteps() {
    cmd_.count = 10;
    std::string_view t = token();
    return t.empty() || integer(t, "step count", 1, kMaxSteps, cmd_.count);
  }

  bool optionalFinger() {
    std::string_view t = token();
    return t.empty() || integer(t, "finger id", 0, kMaxFinger, cmd_.finger);
  }

  bool monkey() {
    cmd_.verb = Verb::Monkey;
    std::string_view t = token();
    if (t.empty()) return fail("missing number of gestures");
    return integer(t, "number of gestures", 1, kMaxGestures, cmd_.count) && optionalPath() && end();
  }

  // A node path that may follow, never a point.
  bool optionalPath() {
    size_t mark = in_.mark();
    if (in_.token().empty()) return true;
    in_.reset(mark);
    if (!target(cmd_.a)) return false;
    return !cmd_.a.isPoint() || fail("want a node path, got the point " + cmd_.a.text());
  }

  bool set() {
    cmd_.verb = Verb::Set;
    std::string_view key = token();
    if (key.empty()) return fail("missing key");
    cmd_.key = std::string(key);
    std::string_view type = token();
    if (type.empty()) return fail("missing type");
    if (type == "string") {
      cmd_.type = Type::String;
      cmd_.text = std::string(in_.rest());
      return true;
    }
    if (type != "bool" && type != "int")
      return fail("bad type " + engine::quoted(type) + ", want bool, int or string");
    std::string_view value = token();
    if (value.empty()) return fail("missing value");
    cmd_.text = std::string(value);
    if (type == "bool") {
      cmd_.type = Type::Bool;
      if (value != "true" && value != "false")
        return fail("bad bool " + engine::quoted(value) + ", want true or false");
      cmd_.flag = value == "true";
    } else {
      cmd_.type = Type::Int;
      constexpr int kLeast = std::numeric_limits<int>::min(),
                    kMost = std::numeric_limits<int>::max();
      if (!integer(value, "integer", kLeast, kMost, cmd_.count)) return false;
    }
    return end();
  }

  bool expectation(bool expect) {
    std::string_view kind = token();
    if (kind.empty()) return fail("missing what to check");
    name_ += " " + std::string(kind);
    cmd_.verb = expect ? Verb::ExpectEvent : Verb::RefuteEvent;
    static constexpr std::pair<std::string_view, Event> kTextEvents[] = {
        {"sent", Event::Sent},     {"effect", Event::Effect}, {"music", Event::Music},
        {"played", Event::Played}, {"url", Event::Url},
    };
    for (auto [word, event] : kTextEvents) {
      if (kind == word) {
        cmd_.event = event;
        return restRequired(word == "sent" ? "name" : word == "url" ? "URL" : "file");
      }
    }
    if (kind == "capture") {
      cmd_.event = Event::Capture;
      cmd_.text = std::string(in_.rest());
      return true;
    }
    if (kind == "exit") {
      cmd_.event = Event::Exit;
      std::string_view t = token();
      if (t.empty()) return fail("missing exit code");
      if (!integer(t, "exit code", 0, kMaxExitCode, cmd_.count)) return false;
      return end();
    }
    // The rest are states, which only make sense to expect.
    bool state = kind == "scene" || kind == "setting" || kind == "visible" || kind == "hidden" ||
                 kind == "opacity";
    if (!expect) {
      name_ = "refute";
      return fail(state ? "cannot refute " + engine::quoted(kind)
                        : "unknown event " + engine::quoted(kind));
    }
    if (!state) {
      name_ = "expect";
      return fail("unknown expectation " + engine::quoted(kind));
    }
    if (kind == "scene") {
      cmd_.verb = Verb::ExpectScene;
      std::string_view scene = token();
      if (scene.empty()) return fail("missing scene name");
      cmd_.text = std::string(scene);
      return end();
    }
    if (kind == "setting") {
      cmd_.verb = Verb::ExpectSetting;
      std::string_view key = token();
      if (key.empty()) return fail("missing key");
      cmd_.key = std::string(key);
      cmd_.text = std::string(in_.rest());
      if (cmd_.text == "absent") {
        cmd_.absent = true;
        cmd_.text.clear();
      }
      return true;
    }
    if (kind == "opacity") {
      cmd_.verb = Verb::ExpectOpacity;
      if (!target(cmd_.a)) return false;
      std::string_view t = token();
      if (t.empty()) return fail("missing opacity");
      if (!integer(t, "opacity", 0, 255, cmd_.count)) return false;
      return end();
    }
    cmd_.verb = kind == "visible" ? Verb::ExpectVisible : Verb::ExpectHidden;
    return target(cmd_.a) && end();
  }

  Cursor in_;
  Command& cmd_;
  std::string name_;
  std::string error_;
};

}  // namespace

std::string Target::text() const {
  if (isPoint()) return decimal(point.x) + " " + decimal(point.y);
  std::string s;
  for (const std::string& name : path) {
    if (!s.empty()) s += '/';
    s += name;
  }
  return s;
}

const char* eventName(Event event) {
  switch (event) {
    case Event::Sent:
      return "sent";
    case Event::Effect:
      return "effect";
    case Event::Music:
      return "music";
    case Event::Played:
      return "played";
    case Event::Url:
      return "url";
    case Event::Capture:
      return "capture";
    case Event::Exit:
      return "exit";
  }
  return "?";
}

std::string format(const Command& c) {
  std::string s;
  auto add = [&s](const std::string& word) {
    if (!s.empty()) s += ' ';
    s += word;
  };
  // An optional trailing value: written when it is not the default, or when a later one is.
  auto finger = [&] {
    if (c.finger != 0) add(std::to_string(c.finger));
  };
  auto steps = [&](bool needed) {
    if (needed || c.count != 10) add(std::to_string(c.count));
  };
  auto rest = [&](const std::string& text) {
    if (!text.empty()) add(text);
  };
  switch (c.verb) {
    case Verb::Wait:
      add("wait");
      add(decimal(c.seconds));
      break;
    case Verb::Tap:
      add("tap");
      add(c.a.text());
      break;
    case Verb::Press:
      add("press");
      add(c.a.text());
      finger();
      break;
    case Verb::MoveTo:
      add("moveto");
      add(c.a.text());
      steps(c.finger != 0);
      finger();
      break;
    case Verb::Rub:
      add("rub");
      add(c.a.text());
      add(std::to_string(c.count));
      finger();
      break;
    case Verb::Release:
    case Verb::Cancel:
      add(c.verb == Verb::Release ? "release" : "cancel");
      finger();
      break;
    case Verb::Drag:
      add("drag");
      add(c.a.text());
      add(c.b.text());
      steps(false);
      break;
    case Verb::Back:
      add("back");
      break;
    case Verb::Background:
      add("background");
      break;
    case Verb::Foreground:
      add("foreground");
      break;
    case Verb::Platform:
      add("platform");
      add(c.text);
      break;
    case Verb::Set:
      add("set");
      add(c.key);
      if (c.type == Type::Bool) {
        add("bool");
        add(c.flag ? "true" : "false");
      } else if (c.type == Type::Int) {
        add("int");
        add(std::to_string(c.count));
      } else {
        add("string");
        rest(c.text);
      }
      break;
    case Verb::Shot:
      add("shot");
      add(c.text);
      break;
    case Verb::Draw:
      add("draw");
      break;
    case Verb::Restart:
      add("restart");
      break;
    case Verb::Route:
      add("route");
      if (!c.a.path.empty()) add(c.a.text());
      break;
    case Verb::Monkey:
      add("monkey");
      add(std::to_string(c.count));
      if (!c.a.path.empty()) add(c.a.text());
      break;
    case Verb::ExpectScene:
      add("expect scene");
      add(c.text);
      break;
    case Verb::ExpectEvent:
    case Verb::RefuteEvent:
      add(c.verb == Verb::ExpectEvent ? "expect" : "refute");
      add(eventName(c.event));
      if (c.event == Event::Exit)
        add(std::to_string(c.count));
      else
        rest(c.text);
      break;
    case Verb::ExpectSetting:
      add("expect setting");
      add(c.key);
      rest(c.absent ? "absent" : c.text);
      break;
    case Verb::ExpectVisible:
    case Verb::ExpectHidden:
      add(c.verb == Verb::ExpectVisible ? "expect visible" : "expect hidden");
      add(c.a.text());
      break;
    case Verb::ExpectOpacity:
      add("expect opacity");
      add(c.a.text());
      add(std::to_string(c.count));
      break;
  }
  return s;
}

bool parse(const std::string& fileName, const std::string& text, Scenario& out,
           std::string& error) {
  if (text.size() > kMaxFileBytes) {
    error = tooLarge(fileName);
    return false;
  }
  Scenario result;
  result.file = fileName;
  std::string_view rest = text;
  // Editors put a byte-order mark before the first line; anywhere else it is a stray byte.
  if (rest.substr(0, 3) == kByteOrderMark) rest.remove_prefix(3);
  for (int lineNo = 1; !rest.empty(); ++lineNo) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    if (line.size() > kMaxLineBytes) {
      error = where(fileName, lineNo) + "a line over " + std::to_string(kMaxLineBytes) +
              " bytes (" + std::to_string(line.size()) + ")";
      return false;
    }
    if (strayByte(line, error)) {
      error = where(fileName, lineNo) + error;
      return false;
    }
    Command cmd;
    cmd.line = lineNo;
    LineParser parser(line, cmd);
    if (parser.parse()) {
      result.commands.push_back(std::move(cmd));
    } else if (!parser.error().empty()) {
      error = where(fileName, lineNo) + parser.error();
      return false;
    }
  }
  out = std::move(result);
  return true;
}

bool load(const std::string& path, Scenario& out, std::string& error) {
  std::string shown = engine::printable(path, engine::kEchoPathBytes);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = shown + ": cannot read: " + std::strerror(errno);
    return false;
  }
  // A file that says it is too large is refused unread. A device or a pipe says nothing of its
  // size (/dev/zero has none): it is read up to one byte past the limit, and never further.
  std::string text;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
      std::fclose(f);
      error = tooLarge(path);
      return false;
    }
    text.reserve(static_cast<size_t>(st.st_size) + 1);
  }
  char buf[65536];
  size_t n;
  while (text.size() <= kMaxFileBytes &&
         (n = std::fread(buf, 1, std::min(sizeof buf, kMaxFileBytes + 1 - text.size()), f)) > 0)
    text.append(buf, n);
  // Opening a directory succeeds; the read is what fails.
  bool failed = std::ferror(f);
  int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = shown + ": cannot read: " + std::strerror(readErrno);
    return false;
  }
  return parse(path, text, out, error);
}

}  // namespace scenario
