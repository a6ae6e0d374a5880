/*
 * Runs the game inside the benchmark's own process and lets a scenario drive it frame by frame.
 * Construction hands a software renderer to the director, which is a process-wide singleton, then
 * launches a session; play() lends both to a runner along with the caller's frame step.
 * Observations go to the session's log first, then to the watcher, if one is set. The rest cuts
 * scripts out of scenario files and reads this process's memory and CPU time.
 */
#include "bench/game_run.h"

#include <malloc.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/renderer.h"
#include "host/runner.h"
#include "host/session.h"

namespace bench {

// ok_ stays false if the renderer, the session or the launch fails. The observer is installed
// between creating the session and launching it: its callback uses session_, and what the launch
// reports is logged too.
GameRun::GameRun(int width, int height, const std::string& assets, bool sound) {
  options_.headless = true;
  options_.width = width;
  options_.height = height;
  options_.sizeGiven = true;
  options_.assets = assets.empty() ? ATELIER_ASSETS : assets;
  options_.scenario = "(played in this process)";  // so that the session keeps its events
  renderer_ = engine::Renderer::createSoftware(width, height);
  if (!renderer_) return;
  auto& director = engine::Director::instance();
  director.setFrameSize(width, height);
  director.setRenderer(renderer_.get());
  director.setDrawEveryFrame(false);
  engine::Files::instance().clearSearchPaths();  // the game adds its own on every launch
  session_ = std::make_unique<host::Session>(options_, !sound, options_.bannerHeight);
  listen();
  ok_ = session_->ok() && session_->launch();
  if (ok_) runFrame();
}

// The director holds a bare pointer to the renderer, so it is cleared here, before the member that
// owns the renderer is destroyed.
GameRun::~GameRun() {
  session_.reset();  // which also stops the observer
  auto& director = engine::Director::instance();
  director.setRenderer(nullptr);
  director.setDrawEveryFrame(true);
}

// The session's own log, and the watcher.
void GameRun::listen() {
  engine::setObserver([this](const engine::Observation& o) {
    auto& director = engine::Director::instance();
    session_->events().record(o, director.frames(), director.time());
    if (watch_) watch_(o);
  });
}

long GameRun::eventLogKiB() const {
  const auto& events = session_->events().events();
  // A heap block is its usable size and a word of bookkeeping; short strings live inside.
  auto block = [](const void* p) { return p ? malloc_usable_size(const_cast<void*>(p)) + 8 : 0; };
  size_t bytes = block(events.data());
  for (const auto& e : events) {
    for (const std::string* s : {&e.what.kind, &e.what.name, &e.what.detail})
      bytes += s->capacity() > 15 ? block(s->data()) : 0;
  }
  return static_cast<long>(bytes / 1024);
}

void GameRun::runFrame() {
  engine::Director::instance().mainLoop(static_cast<float>(1.0 / 30));
}

// When the run never started, this returns false and leaves `message` as it was; otherwise
// `message` is set on a pass as well.
bool GameRun::play(const scenario::Scenario& script, const std::function<void()>& frame,
                   std::string* message) {
  if (!ok_) return false;
  host::RunnerSetup setup;
  setup.renderer = renderer_.get();
  setup.events = &session_->events();
  setup.frame = frame;
  host::Runner runner(script, std::move(setup));
  bool passed = runner.run() == host::kPassed;
  if (message) *message = runner.message();
  return passed;
}

namespace {
std::string trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t"), last = line.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}
}  // namespace

bool loadPart(const ScriptPart& part, scenario::Scenario& out, std::string& error) {
  std::ifstream in(part.file);
  if (!in) {
    error = part.file + ": cannot read";
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  size_t begin = 0, end = lines.size();
  if (!part.after.empty()) {
    while (begin < lines.size() && trimmed(lines[begin]) != part.after)
      ++begin;
    // Steps past the marker itself: found at index 4, begin becomes 5.
    if (begin++ == lines.size()) {
      error = part.file + ": no line '" + part.after + "'";
      return false;
    }
  }
  if (!part.through.empty()) {
    int seen = 0;
    // Stops one past the last match, so that line is kept: from 5, with matches at 7 and 9 and an
    // occurrence of 2, end is 10.
    for (end = begin; end < lines.size() && seen < part.occurrence; ++end)
      seen += trimmed(lines[end]) == part.through;
    if (seen < part.occurrence) {
      error = part.file + ": no line '" + part.through + "' (" + std::to_string(part.occurrence) +
              ") after '" + part.after + "'";
      return false;
    }
  }
  std::ostringstream text;
  for (size_t i = 0; i < lines.size() && i < end; ++i)
    text << (i < begin ? "" : lines[i]) << '\n';
  return scenario::parse(part.file, text.str() + part.then, out, error);
}

namespace {
long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::string(field).size();
  while (std::getline(in, line)) {
    // atol skips the padding before the number and stops at the unit after it.
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
  }
  return 0;
}
}  // namespace

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long residentKiB() {
  return statusKiB("VmRSS:");
}

long peakResidentKiB() {
  return statusKiB("VmHWM:");
}

long heapInUseKiB() {
  struct mallinfo2 m = mallinfo2();
  // Large blocks that malloc maps on their own are counted only in hblkhd, hence the sum.
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

}  // namespace bench
