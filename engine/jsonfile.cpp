/*
 * Loads a content file as a JSON object and converts JSON values to floats and vectors, giving a
 * reason or false when the shape is wrong.
 */
#include "engine/jsonfile.h"

#include "engine/files.h"
#include "engine/observer.h"

namespace engine {

Json readJsonObject(const std::string& file, std::string& reason) {
  std::string text;
  if (!Files::instance().read(file, text)) {
    // A file that exists but cannot be read gets the same reason, yet is not reported as missing.
    if (!Files::instance().exists(file)) observeMissing(file, "node file");
    reason = "file not found or unreadable";
    return nullptr;
  }
  json_error_t error;
  Json doc(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &error));
  if (!doc) {
    reason = "malformed JSON at line " + std::to_string(error.line) + ": " + error.text;
    return nullptr;
  }
  if (!json_is_object(doc.get())) {
    reason = "the top level is not an object";
    return nullptr;
  }
  return doc;
}

bool jsonNumber(const json_t* value, float& out) {
  if (!json_is_number(value)) return false;
  out = static_cast<float>(json_number_value(value));
  return true;
}

bool jsonVec2(const json_t* value, Vec2& out) {
  if (!json_is_array(value) || json_array_size(value) != 2) return false;
  // Filled aside first, so [3, "a"] fails on its second element without having changed out.x.
  Vec2 v;
  if (!jsonNumber(json_array_get(value, 0), v.x) || !jsonNumber(json_array_get(value, 1), v.y))
    return false;
  out = v;
  return true;
}

bool jsonScale(const json_t* value, Vec2& out) {
  float s;
  // A plain 2 gives {2, 2}; anything but a number must be a pair.
  if (!jsonNumber(value, s)) return jsonVec2(value, out);
  out = {s, s};
  return true;
}

}  // namespace engine
