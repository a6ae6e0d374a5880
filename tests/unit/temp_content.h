#pragma once
// A throwaway content root for tests that read files: points Files at a fresh temporary folder
// (restoring the previous root and search paths afterwards) and collects the log lines.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/observer.h"

class TempContent {
 public:
  TempContent() {
    engine::Files& files = engine::Files::instance();
    oldRoot_ = files.root();
    oldPaths_ = files.searchPaths();
    std::string pattern = (std::filesystem::temp_directory_path() / "atelier-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    files.setRoot(dir_);
    files.clearSearchPaths();
    engine::forgetLoggedOnce();
    engine::forgetMissing();
    engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~TempContent() {
    engine::setLogSink(nullptr);
    engine::Files& files = engine::Files::instance();
    files.setRoot(oldRoot_);
    files.clearSearchPaths();
    for (const std::string& p : oldPaths_)
      files.addSearchPath(p);
    std::filesystem::remove_all(dir_);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  void write(const std::string& name, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  const std::string& dir() const { return dir_; }

  std::vector<std::string> lines;  // log lines since construction

 private:
  std::string dir_;
  std::string oldRoot_;
  std::vector<std::string> oldPaths_;
};
