#include "platform/web/WebLinks.h"

#include <string_view>

namespace platform {

namespace {

constexpr std::string_view kStoreWeb = "https://play.google.com/store/";

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A link goes into window.open as it is: nothing that would end or break the address there.
bool plain(std::string_view s) {
  for (unsigned char c : s) {
    if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\')
      return false;
  }
  return true;
}

}  // namespace

std::string webAddressFor(const std::string& url) {
  std::string_view u = url;
  if (!plain(u)) return "";
  for (std::string_view web : {"http://", "https://"}) {
    if (startsWith(u, web) && u.size() > web.size()) return url;
  }
  // market://details?id=PACKAGE and market://search?q=QUERY: the query is already encoded.
  if (startsWith(u, "market://details?id=") && u.size() > 20) {
    return std::string(kStoreWeb) + "apps/details?id=" + std::string(u.substr(20));
  }
  if (startsWith(u, "market://search?q=") && u.size() > 18) {
    return std::string(kStoreWeb) + "search?q=" + std::string(u.substr(18)) + "&c=apps";
  }
  return "";
}

}  // namespace platform
