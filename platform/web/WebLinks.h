#pragma once
// Which address a browser tab opens for a link the game asks for. A page cannot follow the
// phone's store scheme, so store links become the store's web pages; web links stay as they are;
// anything else is refused (empty).
#include <string>

namespace platform {

std::string webAddressFor(const std::string& url);

}  // namespace platform
