#pragma once
// The real game in this process, started as the headless host starts it and driven by a
// scenario with a frame step of the caller's choosing, so that a benchmark can reach a screen's
// busiest moment and measure the frames it cares about.
#include <functional>
#include <memory>
#include <string>

#include "host/options.h"
#include "host/scenario.h"

namespace engine {
class Renderer;
struct Observation;
}  // namespace engine
namespace host {
class Session;
}

namespace bench {

class GameRun {
 public:
  // A software output of this pixel size and a fresh session (own data folder, seed 1, no
  // sound device), launched and one frame in, as `atelier --headless` does it, on the game's
  // content or the content root given; with `sound`, the mixer is opened on SDL's audio driver
  // (set SDL_AUDIODRIVER=dummy for one that plays to nothing) and decodes what the game plays.
  // Check ok().
  GameRun(int width, int height, const std::string& assets = "", bool sound = false);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  bool ok() const { return ok_; }
  engine::Renderer& renderer() { return *renderer_; }
  // Plays the script; `frame` is called for every frame the script runs and must run one
  // (runFrame). False, with the runner's message, when an expectation fails.
  bool play(const scenario::Scenario& script, const std::function<void()>& frame,
            std::string* message = nullptr);
  // One frame of 1/30 s, the runner's step.
  static void runFrame();
  // The heap the run's log of observations holds, in KiB.
  long eventLogKiB() const;
  // Hears every observation of the game as it happens (after the run's log has it).
  void watch(std::function<void(const engine::Observation&)> watcher) {
    watch_ = std::move(watcher);
  }

 private:
  void listen();

  host::Options options_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<host::Session> session_;
  std::function<void(const engine::Observation&)> watch_;
  bool ok_ = false;
};

// A stretch of a scenario file, and commands of the benchmark's own after it.
struct ScriptPart {
  std::string file;
  std::string after;    // starts just after the first line reading this ("": at the top)
  std::string through;  // ends with the `occurrence`-th line reading this after the start
  int occurrence = 1;   // ("": at the end of the file)
  std::string then;
};
// Lines compare once trimmed. The lines left out stay as blank ones, so that messages keep the
// file's line numbers. False with a reason when the file cannot be read, lacks a line asked for,
// or does not parse.
bool loadPart(const ScriptPart& part, scenario::Scenario& out, std::string& error);

// This process's resident memory now and at its peak, in KiB (0 where /proc cannot say).
long residentKiB();
long peakResidentKiB();
// The CPU time this thread has used, in ms: what a frame costs the game itself, however busy
// the machine is.
double threadCpuMs();
// What the heap has handed out and not had back, in KiB: unlike resident memory, this does not
// count what the allocator keeps for later.
long heapInUseKiB();

}  // namespace bench
