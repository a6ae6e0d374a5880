#pragma once
// The engine's diagnostic log. Lines go to standard error and, when set, to a sink that tests
// and hosts use to read them back. The player never sees these lines.
#include <functional>
#include <string>

namespace engine {

using LogSink = std::function<void(const std::string& line)>;

// printf-style; one call writes one line (a trailing newline is added).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink (an empty function removes it). While a sink is set nothing goes to stderr.
void setLogSink(LogSink sink);

}  // namespace engine
