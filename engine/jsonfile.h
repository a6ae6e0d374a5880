#pragma once
// Content files written in our JSON: read through Files, parsed with Jansson, and the value
// shapes that node files and timelines share.
#include <jansson.h>

#include <memory>
#include <string>

#include "engine/geometry.h"

namespace engine {

struct JsonRelease {
  void operator()(json_t* json) const { json_decref(json); }
};
using Json = std::unique_ptr<json_t, JsonRelease>;

// The top-level object of a content file. Null when the file is missing, is not JSON (a
// repeated key counts as malformed: one of the two would be lost silently) or does not hold an
// object; `reason` then says which, ready for a log line.
Json readJsonObject(const std::string& file, std::string& reason);

// Each returns false, leaving `out` as it was, when the value has another shape.
bool jsonNumber(const json_t* value, float& out);
bool jsonVec2(const json_t* value, Vec2& out);   // [x, y]
bool jsonScale(const json_t* value, Vec2& out);  // s (both axes) or [sx, sy]

}  // namespace engine
