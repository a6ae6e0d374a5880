/*
 * Queues message texts from the host on the director, to be handed to the one installed entry.
 */
#include "engine/platform.h"

#include "engine/director.h"
#include "engine/log.h"

namespace engine {
namespace {
std::function<void(const std::string&)>& entry() {
  static std::function<void(const std::string&)> e;
  return e;
}
}  // namespace

void setPlatformEntry(std::function<void(const std::string&)> e) {
  entry() = std::move(e);
}
bool hasPlatformEntry() {
  return static_cast<bool>(entry());
}

void deliverPlatformMessage(std::string text) {
  Director::instance().post([text = std::move(text)] {
    // Looked up when the posted call runs, so an entry installed after the message arrived still
    // gets it.
    if (entry()) {
      entry()(text);
    } else {
      log("platform: no native entry for the message %s", text.c_str());
    }
  });
}

}  // namespace engine
