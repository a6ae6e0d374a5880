#include "host/frame_clock.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/director.h"
#include "engine/http.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace host {

namespace {

// Under Node.js a request moves only while the program hands the event loop a turn, so there
// the wait is one (and a frame with a request in flight hands it one even when it does not wait).
void waitUntil(std::chrono::steady_clock::time_point t, bool wait) {
#ifdef __EMSCRIPTEN__
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  emscripten_sleep(wait ? static_cast<unsigned>(std::max<long long>(0, ms.count())) : 0);
#else
  if (wait) std::this_thread::sleep_until(t);
#endif
}

}  // namespace

void FrameClock::Tally::add(Clock::duration d) {
  ++frames;
  longest = std::max(longest, d);
}

void FrameClock::frame(float dt) {
  bool requests = engine::HttpClient::instance().pending() > 0;
  if (requests) waitUntil(next_, networkTime_);
  Clock::time_point start = Clock::now();
  next_ = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(dt));
  engine::Director::instance().mainLoop(dt);
  Clock::duration took = Clock::now() - start;
  all_.add(took);
  if (requests) inFlight_.add(took);
}

std::string FrameClock::summary() const {
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  char text[160];
  std::snprintf(text, sizeof text,
                "frames: %lu, longest %.2f ms; with a request in flight: %lu, longest %.2f ms",
                all_.frames, ms(all_.longest), inFlight_.frames, ms(inFlight_.longest));
  return text;
}

}  // namespace host
