#include "host/scenario.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <locale>
#include <sstream>
#include <string_view>

#include <sys/stat.h>

#include "engine/printable.h"
#include "host/verbs.h"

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
// The steps of a moveto or a drag that gives none.
constexpr int kDefaultSteps = 10;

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
    if (const VerbRow* row = rowSpelt(name_)) return line(*row);
    if (!startsTwoWords(word)) {
      name_.clear();
      return fail("unknown command " + engine::quoted(word));
    }
    std::string_view kind = token();
    if (kind.empty()) return fail("missing what to check");
    if (const VerbRow* row = rowSpelt(name_ + " " + std::string(kind))) {
      name_ = row->spelling;
      return line(*row);
    }
    return fail(unknownKind(word, kind));
  }

  // The second word of `expect` or `refute` that no row has. The states (scene, setting, ...)
  // only make sense to expect.
  static std::string unknownKind(std::string_view word, std::string_view kind) {
    if (word == "expect") return "unknown expectation " + engine::quoted(kind);
    bool state = rowSpelt("expect " + std::string(kind)) != nullptr;
    return state ? "cannot refute " + engine::quoted(kind)
                 : "unknown event " + engine::quoted(kind);
  }

  static const VerbRow* rowSpelt(const std::string& spelling) {
    for (const VerbRow& row : verbs()) {
      if (spelling == row.spelling) return &row;
    }
    return nullptr;
  }

  // Whether `word` is the first of some two-word verb.
  static bool startsTwoWords(std::string_view word) {
    for (const VerbRow& row : verbs()) {
      std::string_view spelling = row.spelling;
      if (spelling.size() > word.size() && spelling.substr(0, word.size()) == word &&
          spelling[word.size()] == ' ')
        return true;
    }
    return false;
  }

  // The rest of the line, read by the row's arguments in turn.
  bool line(const VerbRow& row) {
    cmd_.verb = row.verb;
    cmd_.event = row.event;
    for (const Arg& arg : row.args) {
      if (arg.slot == Slot::None) break;
      if (!read(arg)) return false;
    }
    return end();
  }

  bool read(const Arg& arg) {
    switch (arg.slot) {
      case Slot::None:
        return true;
      case Slot::Seconds:
        return seconds(arg);
      case Slot::A:
        return target(cmd_.a);
      case Slot::B:
        return target(cmd_.b);
      case Slot::Count:
        return required(arg, cmd_.count);
      case Slot::Steps:
        cmd_.count = kDefaultSteps;
        return optional(arg, cmd_.count);
      case Slot::Finger:
        return optional(arg, cmd_.finger);
      case Slot::Path:
        return optionalPath();
      case Slot::Word:
        return word(arg, cmd_.text);
      case Slot::Key:
        return word(arg, cmd_.key);
      case Slot::Rest:
        return restRequired(arg.what);
      case Slot::Text:
        cmd_.text = std::string(in_.rest());
        return true;
      case Slot::Setting:
        return setting();
      case Slot::Typed:
        return typed(arg);
    }
    return false;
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

  bool integer(std::string_view t, const Arg& arg, int& out) {
    if (readInt(t, out) && out >= arg.low && out <= arg.high) return true;
    return fail(std::string("bad ") + arg.what + " " + engine::quoted(t) + ", want an integer " +
                range(arg.low, arg.high));
  }

  bool required(const Arg& arg, int& out) {
    std::string_view t = token();
    if (t.empty()) return fail(std::string("missing ") + arg.what);
    return integer(t, arg, out);
  }

  bool optional(const Arg& arg, int& out) {
    std::string_view t = token();
    return t.empty() || integer(t, arg, out);
  }

  bool seconds(const Arg& arg) {
    std::string_view t = token();
    if (t.empty()) return fail(std::string("missing ") + arg.what);
    if (!readNumber(t, cmd_.seconds) || cmd_.seconds < arg.low || cmd_.seconds > arg.high) {
      return fail(std::string("bad ") + arg.what + " " + engine::quoted(t) +
                  ", want a decimal number " + range(arg.low, arg.high));
    }
    return true;
  }

  bool word(const Arg& arg, std::string& out) {
    std::string_view t = token();
    if (t.empty()) return fail(std::string("missing ") + arg.what);
    out = std::string(t);
    return true;
  }

  // A node path that may follow, never a point.
  bool optionalPath() {
    size_t mark = in_.mark();
    if (in_.token().empty()) return true;
    in_.reset(mark);
    if (!target(cmd_.a)) return false;
    return !cmd_.a.isPoint() || fail("want a node path, got the point " + cmd_.a.text());
  }

  bool setting() {
    cmd_.text = std::string(in_.rest());
    if (cmd_.text == "absent") {
      cmd_.absent = true;
      cmd_.text.clear();
    }
    return true;
  }

  // `bool true`, `int -3` or `string any text`; the integer's range is the argument's.
  bool typed(const Arg& arg) {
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
    if (type == "int") {
      cmd_.type = Type::Int;
      return integer(value, arg, cmd_.count);
    }
    cmd_.type = Type::Bool;
    cmd_.flag = value == "true";
    return value == "true" || value == "false" ||
           fail("bad bool " + engine::quoted(value) + ", want true or false");
  }

  Cursor in_;
  Command& cmd_;
  std::string name_;
  std::string error_;
};

// `bool true`, `int -3`, `string` or `string any text`, as set reads them.
std::string typedValue(const Command& c) {
  if (c.type == Type::Bool) return c.flag ? "bool true" : "bool false";
  if (c.type == Type::Int) return "int " + std::to_string(c.count);
  return c.text.empty() ? "string" : "string " + c.text;
}

// The row that writes `c`: its verb's, and for an event its event's too.
const VerbRow* rowOf(const Command& c) {
  bool isEvent = c.verb == Verb::ExpectEvent || c.verb == Verb::RefuteEvent;
  for (const VerbRow& row : verbs()) {
    if (row.verb == c.verb && (!isEvent || row.event == c.event)) return &row;
  }
  return nullptr;
}

// The words of one argument of `c` into `word`; false when it holds what the line would read
// without it (the default of an optional argument).
bool written(Slot slot, const Command& c, std::string& word) {
  switch (slot) {
    case Slot::None:
      return false;
    case Slot::Seconds:
      word = decimal(c.seconds);
      return true;
    case Slot::A:
      word = c.a.text();
      return true;
    case Slot::B:
      word = c.b.text();
      return true;
    case Slot::Count:
      word = std::to_string(c.count);
      return true;
    case Slot::Steps:
      word = std::to_string(c.count);
      return c.count != kDefaultSteps;
    case Slot::Finger:
      word = std::to_string(c.finger);
      return c.finger != 0;
    case Slot::Path:
      if (c.a.path.empty()) return false;
      word = c.a.text();
      return true;
    case Slot::Word:
    case Slot::Rest:
    case Slot::Text:
      word = c.text;
      return !word.empty();
    case Slot::Key:
      word = c.key;
      return true;
    case Slot::Setting:
      word = c.absent ? "absent" : c.text;
      return !word.empty();
    case Slot::Typed:
      word = typedValue(c);
      return true;
  }
  return false;
}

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
  const VerbRow* row = rowOf(c);
  if (!row) return "";
  // Arguments are written last to first: an optional one is left out while it holds its
  // default and nothing after it has been written.
  std::vector<std::string> words;
  for (size_t i = std::size(row->args); i-- > 0;) {
    if (row->args[i].slot == Slot::None) continue;
    std::string word;
    if (written(row->args[i].slot, c, word) || !words.empty()) words.push_back(std::move(word));
  }
  std::string s = row->spelling;
  for (auto word = words.rbegin(); word != words.rend(); ++word)
    s += ' ' + *word;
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
