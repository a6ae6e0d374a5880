#include "host/frame_clock.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/director.h"
#include "engine/http.h"

namespace host {

void FrameClock::Tally::add(Clock::duration d) {
  ++frames;
  longest = std::max(longest, d);
}

void FrameClock::frame(float dt) {
  bool requests = engine::HttpClient::instance().pending() > 0;
  if (networkTime_ && requests) std::this_thread::sleep_until(next_);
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
