#pragma once
// Keeps every observation of a run, in order, and writes each as one JSON line when asked to,
// flushed at once so that a killed process leaves every line it recorded.
#include <string>
#include <vector>

#include "engine/observer.h"
#include "host/line_file.h"

namespace host {

struct LoggedEvent {
  engine::Observation what;
  unsigned long frame = 0;
  double time = 0;
};

class EventLog {
 public:
  // Starts writing to this file (truncated); false if it cannot be opened.
  bool writeTo(const std::string& path) { return file_.open(path); }
  // The file being written, whose error() says once a line could not be written, after which
  // nothing more is.
  LineFile& file() { return file_; }
  // Whether observations are also kept for events() (the default). A scenario's runner reads
  // them back; a game played by hand never does, and keeping them would grow without end.
  void keepInMemory(bool on) { keep_ = on; }
  void record(const engine::Observation& o, unsigned long frame, double time);
  const std::vector<LoggedEvent>& events() const { return events_; }
  // Drops the events kept so far (the file, if any, still has them).
  void forget() { events_.clear(); }

 private:
  std::vector<LoggedEvent> events_;
  LineFile file_;
  bool keep_ = true;
};

}  // namespace host
