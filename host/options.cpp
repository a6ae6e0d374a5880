#include "host/options.h"

#include <charconv>
#include <cstring>

namespace host {

const char* usage() {
  return "usage: atelier [--scenario FILE] [--assets DIR] [--data DIR] [--size WxH]\n"
         "               [--banner-height N] [--view FILE [--play ANIM]]\n"
         "       atelier --headless --scenario FILE [--events FILE] [--shots DIR] [--data DIR]\n"
         "               [--seed N] [--size WxH] [--banner-height N] [--assets DIR]\n"
         "               [--view FILE [--play ANIM]] [--draw-every-frame] [--network-time]\n"
         "               [--frame-times] [--monkey-log FILE]\n"
         "       atelier --check-content [--assets DIR]\n";
}

namespace {

template <class T>
bool number(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool size(const std::string& text, int& w, int& h) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h) && w > 0 && h > 0 &&
         w <= 8192 && h <= 8192;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (bool* on = flag == "--headless"           ? &o.headless
                   : flag == "--draw-every-frame" ? &o.drawEveryFrame
                   : flag == "--network-time"     ? &o.networkTime
                   : flag == "--frame-times"      ? &o.frameTimes
                   : flag == "--check-content"    ? &o.checkContent
                                                  : nullptr) {
      *on = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unexpected argument " + flag;
      return std::nullopt;
    }
    std::string value = argv[++i];
    bool ok = true;
    if (flag == "--scenario")
      o.scenario = value;
    else if (flag == "--events")
      o.events = value;
    else if (flag == "--shots")
      o.shots = value;
    else if (flag == "--data")
      o.data = value;
    else if (flag == "--view")
      o.view = value;
    else if (flag == "--play")
      o.play = value;
    else if (flag == "--assets")
      o.assets = value;
    else if (flag == "--monkey-log")
      o.monkeyLog = value;
    else if (flag == "--seed")
      ok = number(value, o.seed);
    else if (flag == "--size")
      ok = o.sizeGiven = size(value, o.width, o.height);
    else if (flag == "--banner-height")
      ok = number(value, o.bannerHeight) && o.bannerHeight >= 0;
    else {
      error = "unknown flag " + flag;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + flag + ": " + value;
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
