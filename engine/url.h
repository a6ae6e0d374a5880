#pragma once
// Opening a URL (store links). The game asks; the host decides how a URL is shown. Every request
// is observed; without an opener (headless) nothing else happens.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

using UrlOpener = std::function<bool(const std::string& url)>;

void setUrlOpener(UrlOpener opener);
// Reports the URL and hands it to the opener; false when there is none or it refused.
bool openURL(const std::string& url);

// Text made safe to put into a URL's query: letters, digits and "-._~" stay, every other byte
// becomes %XX (upper-case hex), so "Atelier Games" gives "Atelier%20Games".
std::string percentEncode(std::string_view text);

}  // namespace engine
