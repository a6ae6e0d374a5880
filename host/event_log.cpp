#include "host/event_log.h"

#include <jansson.h>

#include <cstdlib>

namespace host {

EventLog::~EventLog() {
  if (file_) std::fclose(file_);
}

bool EventLog::writeTo(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void EventLog::record(const engine::Observation& o, unsigned long frame, double time) {
  if (keep_) events_.push_back({o, frame, time});
  if (!file_) return;
  json_t* line = json_pack("{s:I, s:f, s:s%, s:s%, s:s%}", "frame", (json_int_t)frame, "time", time,
                           "kind", o.kind.data(), o.kind.size(), "name", o.name.data(),
                           o.name.size(), "detail", o.detail.data(), o.detail.size());
  if (!line) return;
  if (char* text = json_dumps(line, JSON_COMPACT | JSON_ENSURE_ASCII)) {
    std::fprintf(file_, "%s\n", text);
    // Each line reaches the kernel as it is written: the file of a run that is killed is the
    // record of what it did, the settings it had stored included.
    std::fflush(file_);
    std::free(text);
  }
  json_decref(line);
}

}  // namespace host
