#include "host/event_log.h"

#include <jansson.h>

#include <cstdlib>

namespace host {

void EventLog::record(const engine::Observation& o, unsigned long frame, double time) {
  if (keep_) events_.push_back({o, frame, time});
  if (!file_.isOpen() || !file_.error().empty()) return;
  json_t* line = json_pack("{s:I, s:f, s:s%, s:s%, s:s%}", "frame", (json_int_t)frame, "time", time,
                           "kind", o.kind.data(), o.kind.size(), "name", o.name.data(),
                           o.name.size(), "detail", o.detail.data(), o.detail.size());
  if (!line) return;
  if (char* text = json_dumps(line, JSON_COMPACT | JSON_ENSURE_ASCII)) {
    // Each line reaches the kernel as it is written: the file of a run that is killed is the
    // record of what it did, the settings it had stored included.
    file_.line(text);
    std::free(text);
  }
  json_decref(line);
}

}  // namespace host
