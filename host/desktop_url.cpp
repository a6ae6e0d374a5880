/*
 * Hands a permitted URL to the opener program as a child process and keeps its pid, so that later
 * calls can collect it once it has ended.
 */
#include "host/desktop_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "engine/log.h"

extern char** environ;

namespace host {

bool DesktopUrlOpener::allowed(const std::string& url) {
  static const char* const schemes[] = {"market://", "http://", "https://"};
  for (const char* s : schemes) {
    if (url.rfind(s, 0) == 0 && url.size() > std::char_traits<char>::length(s)) return true;
  }
  return false;
}

bool DesktopUrlOpener::open(const std::string& url) {
  reap();
  if (!allowed(url)) {
    engine::log("url: refused to open %s (not a store or web link)", url.c_str());
    return false;
  }
  // argv needs writable strings, hence the copies.
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) {
    engine::log("url: cannot start %s for %s: error %d", program.c_str(), url.c_str(), err);
    return false;
  }
  children_.push_back(pid);
  return true;
}

// Collects openers that have finished, without ever waiting for one that has not.
void DesktopUrlOpener::reap() {
  // waitpid returns 0 while a child still runs; a collected pid or an error drops the entry.
  std::erase_if(children_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

DesktopUrlOpener::~DesktopUrlOpener() {
  reap();
}

}  // namespace host
