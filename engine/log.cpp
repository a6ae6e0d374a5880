/*
 * Formats printf-style messages and passes each as one line to a replaceable sink, or to standard
 * error while the sink is empty. logOnce first checks its key against a process-wide set and stays
 * silent on a repeat.
 */
#include "engine/log.h"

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
  // Measuring uses up an argument list, so it works on a copy and leaves args fresh for the real
  // formatting.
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
