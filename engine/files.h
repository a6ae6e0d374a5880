#pragma once
// Finds content by name. A relative name is looked up under the root, then under each search
// path (relative to the root) in the order they were added; an absolute name is used as it is.
// The writable folder is where the game writes its settings and photographs.
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Files {
 public:
  static Files& instance();

  void setRoot(std::string root);
  const std::string& root() const { return root_; }
  // Searched in the order added, after the root; a path already in the list is not added again.
  void addSearchPath(const std::string& path);
  void clearSearchPaths();
  const std::vector<std::string>& searchPaths() const { return paths_; }

  // The full path of the first match, or "" when no search path holds the name.
  std::string fullPath(const std::string& name) const;
  bool exists(const std::string& name) const { return !fullPath(name).empty(); }
  // What makes two names the same file, for loop checks and once-only log lines: the full path,
  // or for a missing file the path it would have under the root.
  std::string identity(const std::string& name) const;
  // Reads the whole file; false (and out left empty) when it is missing or unreadable.
  bool read(const std::string& name, std::string& out) const;

  // Always ends with '/'. The folder is created when set.
  void setWritablePath(const std::string& dir);
  const std::string& writablePath() const { return writable_; }

  // Back to no root, no search path and no writable folder, as at start.
  void reset() { *this = Files(); }

 private:
  std::string root_;
  std::vector<std::string> paths_;
  std::string writable_;
  mutable std::unordered_map<std::string, std::string> found_;  // name -> full path or ""
};

}  // namespace engine
