/*
 * Passes URL requests to a callback set by the host and percent-encodes text byte by byte.
 */
#include "engine/url.h"

#include "engine/observer.h"

namespace engine {
namespace {
UrlOpener& opener() {
  static UrlOpener o;
  return o;
}
}  // namespace

void setUrlOpener(UrlOpener o) {
  opener() = std::move(o);
}

bool openURL(const std::string& url) {
  observe("url", url);
  return opener() && opener()(url);
}

std::string percentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 from giving a negative index into kHex; the UTF-8
  // bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace engine
