/*
 * Turns the command line into an Options in one pass over argv. Each flag is looked up as a
 * switch, then as text, then as a number; the first two lookups return a pointer to the field to
 * fill, or null to pass the flag on. The first bad argument ends the pass with a message and no
 * Options. Rules that join two flags are checked after the pass, so their order does not matter.
 */
#include "host/options.h"

#include <charconv>
#include <string_view>

#include "engine/printable.h"

namespace host {

const char* usage() {
  return "usage: atelier [--scenario FILE] [--assets DIR] [--data DIR] [--size WxH]\n"
         "               [--banner-height N] [--view FILE [--play ANIM]]\n"
         "       atelier --headless --scenario FILE [--events FILE] [--shots DIR] [--data DIR]\n"
         "               [--seed N] [--size WxH] [--banner-height N] [--assets DIR]\n"
         "               [--view FILE [--play ANIM]] [--draw-every-frame] [--network-time]\n"
         "               [--frame-times] [--monkey-log FILE]\n"
         "       atelier --check-content [--assets DIR]\n"
         "       atelier --help | -h\n"
         "A value may also follow its flag after '=' (--size=640x960). --size: W and H 1..8192;\n"
         "--banner-height: 0..8192; --seed: 0..18446744073709551615.\n";
}

namespace {

// usage() and the messages in numberOf spell this bound out as text, so they have to change with
// it.
constexpr int kMaxPixels = 8192;

// The whole text must be the number: "12px" parses as 12 but stops short of the end, so it is
// refused. A value too large for T fails through ec.
template <class T>
bool number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first x, so "640x960x2" leaves "960x2" as the height, which number() refuses.
bool size(std::string_view text, int& w, int& h) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h) && w > 0 && h > 0 &&
         w <= kMaxPixels && h <= kMaxPixels;
}

bool* switchOf(Options& o, std::string_view flag) {
  return flag == "--headless"           ? &o.headless
         : flag == "--draw-every-frame" ? &o.drawEveryFrame
         : flag == "--network-time"     ? &o.networkTime
         : flag == "--frame-times"      ? &o.frameTimes
         : flag == "--check-content"    ? &o.checkContent
         : flag == "--help"             ? &o.help
                                        : nullptr;
}

std::string* textOf(Options& o, std::string_view flag) {
  return flag == "--scenario"     ? &o.scenario
         : flag == "--events"     ? &o.events
         : flag == "--shots"      ? &o.shots
         : flag == "--data"       ? &o.data
         : flag == "--view"       ? &o.view
         : flag == "--play"       ? &o.play
         : flag == "--assets"     ? &o.assets
         : flag == "--monkey-log" ? &o.monkeyLog
                                  : nullptr;
}

// Reads the value of a flag that takes a number; on a bad one, what it should have been.
bool numberOf(Options& o, std::string_view flag, std::string_view value, const char*& want) {
  if (flag == "--seed") {
    // Set before parsing, so the caller has it for its message when the value is refused.
    want = "an integer 0..18446744073709551615";
    return number(value, o.seed);
  }
  if (flag == "--size") {
    want = "WxH, each an integer 1..8192";
    return o.sizeGiven = size(value, o.width, o.height);
  }
  want = "an integer 0..8192";
  return number(value, o.bannerHeight) && o.bannerHeight >= 0 && o.bannerHeight <= kMaxPixels;
}

// Has to list the flags numberOf handles: one added only here would be read as a banner height.
bool takesNumber(std::string_view flag) {
  return flag == "--seed" || flag == "--size" || flag == "--banner-height";
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h") arg = "--help";
    // --flag=value is --flag value; a value of its own may hold '=' too.
    size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
    // Without an equals sign the count is npos, and substr gives the whole argument.
    std::string_view flag = arg.substr(0, equals);
    bool inlineValue = equals != std::string_view::npos;
    if (bool* on = switchOf(o, flag)) {
      if (inlineValue) {
        error =
            std::string(flag) + " takes no value, got " + engine::quoted(arg.substr(equals + 1));
        return std::nullopt;
      }
      *on = true;
      // A bad argument before --help still fails, but the joint checks below are skipped, so
      // "--headless --help" shows the usage.
      if (o.help) return o;  // what follows is not read: the usage is all that is wanted
      continue;
    }
    std::string* text = textOf(o, flag);
    if (!text && !takesNumber(flag)) {
      error = (arg.rfind("-", 0) == 0 ? "unknown flag " : "unexpected argument ") +
              engine::quoted(inlineValue ? flag : arg);
      return std::nullopt;
    }
    if (!inlineValue && i + 1 >= argc) {
      error = std::string(flag) + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken whatever it begins with, so "--banner-height -1" reaches the
    // range check instead of being read as a flag.
    std::string_view value = inlineValue ? arg.substr(equals + 1) : std::string_view(argv[++i]);
    if (value.empty()) {
      error = std::string(flag) + " needs a value";
      return std::nullopt;
    }
    const char* want = "";
    if (text) {
      *text = value;
    } else if (!numberOf(o, flag, value, want)) {
      error =
          "bad value for " + std::string(flag) + ": " + engine::quoted(value) + ", want " + want;
      return std::nullopt;
    }
  }
  if (o.headless && o.scenario.empty()) {
    error = "--headless needs --scenario FILE";
    return std::nullopt;
  }
  if (!o.play.empty() && o.view.empty()) {
    error = "--play goes with --view";
    return std::nullopt;
  }
  return o;
}

}  // namespace host
