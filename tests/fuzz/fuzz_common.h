#pragma once
// What every fuzzer shares: a quiet log, content found in a scratch folder, and the input as text.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/files.h"
#include "engine/log.h"

namespace fuzz {

// The engine's log would cost more than the parse; keep it quiet. (The fuzzer reports on stderr,
// so the bridge's own parse-error line stays there too: the run script filters it.)
inline void quiet() {
  engine::setLogSink([](const std::string&) {});
}

// A scratch content root holding one file the fuzzer rewrites on every input.
inline const std::string& scratch() {
  static std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "atelier-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::string("/tmp");
    return pattern;
  }();
  return dir;
}

inline void writeScratch(const std::string& name, const unsigned char* data, size_t size) {
  std::ofstream(scratch() + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string text(const unsigned char* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
