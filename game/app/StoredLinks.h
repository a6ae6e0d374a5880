#pragma once
// Stored strings that go into an address the game opens or requests: the publisher's name in the
// more-games link and the promotion server. The platform side writes them a few dozen bytes
// long; one longer than any real one (a damaged or tampered store) would build a link of
// megabytes, logged and handed to the browser whole, so it reads as absent: the caller's default
// is used and one log line says why.
#include <cstddef>
#include <string>

constexpr size_t kMaxStoredLinkBytes = 2048;

std::string storedLinkText(const char* key, const std::string& defaultValue);
