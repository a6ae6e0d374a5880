#pragma once
// The headless host's frames against the wall clock. Headless frames otherwise run as fast as
// they can, which gives a server on the other end of a request no time at all: with network time
// on, a frame that starts while a request is on the network waits until a frame interval has
// passed since the previous one. Either way each frame's own wall time is kept, apart for frames
// with a request in flight, for a summary line at the end.
#include <chrono>
#include <string>

namespace host {

class FrameClock {
 public:
  explicit FrameClock(bool networkTime) : networkTime_(networkTime) {}
  // One frame of the director, `dt` seconds of game time.
  void frame(float dt);
  // "frames: N, longest X ms; with a request in flight: M, longest Y ms".
  std::string summary() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Tally {
    unsigned long frames = 0;
    Clock::duration longest{};
    void add(Clock::duration d);
  };
  bool networkTime_;
  Clock::time_point next_ = Clock::now();
  Tally all_, inFlight_;
};

}  // namespace host
