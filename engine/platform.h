#pragma once
// The door from the platform side into the game: the game installs its native entry, and the
// host hands over message texts, which reach that entry on the main thread at the next frame.
#include <functional>
#include <string>

namespace engine {

void setPlatformEntry(std::function<void(const std::string& text)> entry);
bool hasPlatformEntry();
void deliverPlatformMessage(std::string text);

}  // namespace engine
