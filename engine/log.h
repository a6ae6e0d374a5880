#pragma once
// The engine's diagnostic log. Lines go to standard error and, when set, to a sink that tests
// and hosts use to read them back. The player never sees these lines.
#include <functional>
#include <string>

namespace engine {

using LogSink = std::function<void(const std::string& line)>;

// printf-style; one call writes one line (a trailing newline is added).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, but only the first time `key` is given in this process: a broken content file is
// reported once however often it is read (every scene entry, every sprite or effect using it).
// The key is the file's identity (Files::identity).
void logOnce(const std::string& key, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Forgets the keys logOnce has seen, so that each test starts from a fresh process's state.
void forgetLoggedOnce();

// Replaces the sink (an empty function removes it). While a sink is set nothing goes to stderr.
void setLogSink(LogSink sink);

}  // namespace engine
