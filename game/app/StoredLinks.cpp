/*
 * Reads a link string from the settings and swaps an oversized one for the caller's default,
 * logging the key and both sizes.
 */
#include "game/app/StoredLinks.h"

#include "engine/log.h"
#include "engine/printable.h"
#include "engine/settings.h"

std::string storedLinkText(const char* key, const std::string& defaultValue) {
  std::string text = engine::Settings::instance().getString(key, defaultValue);
  // A text of exactly 2048 bytes still passes.
  if (text.size() <= kMaxStoredLinkBytes) return text;
  engine::log("settings: '%s' is %zu bytes, more than the %zu a link may take; using \"%s\"", key,
              text.size(), kMaxStoredLinkBytes, engine::printable(defaultValue).c_str());
  return defaultValue;
}
