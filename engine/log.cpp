#include "engine/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_set>

namespace engine {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

std::unordered_set<std::string>& reported() {
  static std::unordered_set<std::string> keys;
  return keys;
}

void write(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  while (!line.empty() && line.back() == '\n')
    line.pop_back();
  if (sink()) {
    sink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}
}  // namespace

std::string excerpt(std::string_view text, size_t maxBytes) {
  std::string out;
  size_t shown = std::min(text.size(), maxBytes);
  for (size_t i = 0; i < shown; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(format, args);
  va_end(args);
}

void logOnce(const std::string& key, const char* format, ...) {
  if (!reported().insert(key).second) return;
  va_list args;
  va_start(args, format);
  write(format, args);
  va_end(args);
}

void forgetLoggedOnce() {
  reported().clear();
}

void setLogSink(LogSink s) {
  sink() = std::move(s);
}

}  // namespace engine
