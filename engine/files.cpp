/*
 * Turns resource names into paths under a root folder and extra search paths, and reads files
 * whole. identity() and read() both go through fullPath(), which remembers its answers in found_;
 * whatever changes the root or the search paths must clear that table.
 */
#include "engine/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace engine {
namespace {
std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}
bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void Files::setRoot(std::string root) {
  root_ = withSlash(std::move(root));
  found_.clear();
}

void Files::addSearchPath(const std::string& path) {
  // A path already searched would change no lookup, only slow them all: a game launched again
  // in the same process adds its paths again.
  std::string dir = withSlash(path);
  if (std::find(paths_.begin(), paths_.end(), dir) != paths_.end()) return;
  paths_.push_back(std::move(dir));
  found_.clear();
}

void Files::clearSearchPaths() {
  paths_.clear();
  found_.clear();
}

std::string Files::fullPath(const std::string& name) const {
  if (name.empty()) return "";
  if (name.front() == '/') return isFile(name) ? name : "";
  if (auto it = found_.find(name); it != found_.end()) return it->second;
  std::string hit;
  // The root wins over the search paths, which are tried in the order they were added.
  if (isFile(root_ + name)) {
    hit = root_ + name;
  } else {
    for (const std::string& p : paths_) {
      std::string candidate = (p.front() == '/' ? p : root_ + p) + name;
      if (isFile(candidate)) {
        hit = candidate;
        break;
      }
    }
  }
  // Misses are remembered too, as an empty path, until the root or search paths change.
  found_.emplace(name, hit);
  return hit;
}

std::string Files::identity(const std::string& name) const {
  std::string path = fullPath(name);
  // A missing relative name still gets a path, under the root; a missing absolute one comes back
  // unchanged.
  if (!path.empty() || name.empty() || name.front() == '/') return path.empty() ? name : path;
  return root_ + name;
}

bool Files::read(const std::string& name, std::string& out) const {
  out.clear();
  std::string path = fullPath(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail bit on text, not on in, so it reads as success.
  if (in.bad()) return false;
  out = text.str();
  return true;
}

void Files::setWritablePath(const std::string& dir) {
  writable_ = withSlash(dir);
  std::error_code ec;
  // With ec a failure is logged rather than thrown, and writable_ keeps the path.
  std::filesystem::create_directories(writable_, ec);
  if (ec)
    log("files: cannot create the writable folder %s: %s", writable_.c_str(), ec.message().c_str());
}

}  // namespace engine
