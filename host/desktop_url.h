#pragma once
// Shows a URL on the desktop through the system's opener program ("xdg-open" unless told
// otherwise), started directly (no shell) and never waited for. Only the schemes the game uses
// are let through: anything else is refused and logged.
#include <string>
#include <vector>

namespace host {

class DesktopUrlOpener {
 public:
  explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  ~DesktopUrlOpener();
  bool open(const std::string& url);
  static bool allowed(const std::string& url);

 private:
  void reap();
  std::string program_;
  std::vector<int> children_;
};

}  // namespace host
