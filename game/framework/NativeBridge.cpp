/*
 * Carries JSON messages between the game and the platform side. Outgoing ones are built by
 * messageText and handed to the installed PlatformMethod; incoming ones enter at
 * CPPNativeCallHandler, which checks size and syntax before HandleMessage picks the action by
 * name. The one name acted on is returnFromBanner, which stores the banner height that
 * loadBanner::setSceneScale reads later.
 */
#include "game/framework/NativeBridge.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/printable.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/loadBanner.h"

namespace {

// The function-local static is built on first use, so the method can be installed from another
// file's static initialiser too.
PlatformMethod& platform() {
  static PlatformMethod m;
  return m;
}

// Dictionaries, arrays and texts convert; anything else is left out (null).
json_t* toJson(const engine::Value& v) {
  // Taking the length keeps zero bytes inside the text. Text that is not valid UTF-8 gives null
  // and is left out like an unsupported value.
  if (const std::string* s = v.asString()) return json_stringn(s->data(), s->size());
  if (const engine::ValueVector* a = v.asVector()) {
    json_t* array = json_array();
    for (const engine::Value& item : *a) {
      // A skipped item leaves no gap: of three items with the middle one unsupported, the array
      // gets two. The _new call takes over the reference, so nothing is released here.
      if (json_t* j = toJson(item)) json_array_append_new(array, j);
    }
    return array;
  }
  if (const engine::ValueMap* m = v.asMap()) {
    json_t* object = json_object();
    for (const auto& [key, item] : m->entries()) {
      if (json_t* j = toJson(item)) json_object_setn_new(object, key.data(), key.size(), j);
    }
    return object;
  }
  return nullptr;
}

// The decimal integer at the start of the text; no digits gives 0.
int leadingNumber(const char* text) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  // Text after the digits is ignored: "50px" gives 50, while "px50" has no leading digits and
  // gives 0.
  if (end == text) return 0;
  // Where long has 64 bits, a number beyond int is held at the nearest limit; a plain cast would
  // change its value.
  return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

// The height arrives as text under "bundleid"; a message without that text changes no setting.
void returnFromBanner(json_t* params) {
  json_t* id = json_is_object(params) ? json_object_get(params, "bundleid") : nullptr;
  if (!json_is_string(id)) return;
  int height = leadingNumber(json_string_value(id));
  auto& settings = engine::Settings::instance();
  settings.setInt(keys::adData, height);
  // Marks the height as known, so the next setSceneScale scales its layer and does not ask for a
  // banner again. The scale worked out below is only logged.
  settings.setBool(keys::scaleY, true);
  auto& director = engine::Director::instance();
  int screenHeight = static_cast<int>(director.scaleY() * director.visibleSize().height);
  float scale = bannerSceneScale(height, screenHeight);
  engine::log("ad size form java %f", static_cast<double>(height));
  engine::log("device scene height %d", screenHeight);
  engine::log("scale of scene %f", static_cast<double>(scale));
  SendMessageWithParams("hideAd", nullptr);
}

}  // namespace

void setPlatformMethod(PlatformMethod method) {
  platform() = std::move(method);
}

std::string messageText(const std::string& name, const engine::Value* params) {
  json_t* message = json_object();
  json_object_set_new(message, "calling_method_name", json_stringn(name.data(), name.size()));
  if (params) {
    if (json_t* p = toJson(*params)) json_object_set_new(message, "calling_method_params", p);
  }
  // Preserved order keeps the method name ahead of the parameters.
  char* text = json_dumps(message, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
  // json_dumps returns null on failure, which becomes an empty text. Otherwise the buffer belongs
  // to the caller and is freed after the copy.
  std::string out = text ? text : "";
  std::free(text);
  json_decref(message);
  return out;
}

void SendMessageWithParams(const std::string& name, const engine::Value* params) {
  if (name.empty()) return;
  std::string text = messageText(name, params);
  // Observers are told first, so a message is seen even when no platform method is installed.
  engine::observe("sent", name, text);
  if (platform()) platform()(text);
}

void CPPNativeCallHandler(const char* text) {
  // A null text counts as empty and ends as a parse error below.
  std::string_view whole = text ? text : "";
  if (whole.size() > kMaxPlatformMessageBytes) {
    engine::log(
        "platform: dropped a message of %zu bytes, more than the %zu a message may have: %s",
        whole.size(), kMaxPlatformMessageBytes, engine::printable(whole).c_str());
    return;
  }
  json_error_t error;
  // JSON_DECODE_ANY also accepts a bare number or string. Such a message has no name, so
  // HandleMessage ignores it and no parse error is printed.
  json_t* root = json_loads(text ? text : "", JSON_DECODE_ANY, &error);
  if (!root) {
    std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
    return;
  }
  json_t* name = json_is_object(root) ? json_object_get(root, "calling_method_name") : nullptr;
  json_t* params = json_is_object(root) ? json_object_get(root, "calling_method_params") : nullptr;
  // Name and params are borrowed from root and die with the json_decref below, so a handler must
  // copy whatever it wants to keep.
  HandleMessage(json_is_string(name) ? json_string_value(name) : nullptr, params);
  json_decref(root);
}

void HandleMessage(const char* name, json_t* params) {
  if (!name) return;
  // Other names are ignored without a log line.
  if (std::string(name) == "returnFromBanner") returnFromBanner(params);
}
