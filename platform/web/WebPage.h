#pragma once
// The page around the game in a browser: links in a new tab, photographs as downloads, the
// browser's back gesture as the back key, and the page shown when the game ends.
#include <string>

namespace platform {

// Opens a link the game asks for (see webAddressFor); false, with a log line, when refused or
// when the browser blocked the new tab.
bool openLinkInBrowser(const std::string& url);
// Offers the file at path (in the game's file system) to the player as a download named name.
// False, with a log line, when the file cannot be read.
bool offerDownload(const std::string& path, const std::string& name);
// From now on the browser's back gesture or button stays on the page and counts as one press of
// the back key, which takeBackPresses() hands over.
void watchBackGesture();
int takeBackPresses();
// Whether the page's address has the parameter: "?events" puts the game's observations on the
// console, "?frame-times" each screen's frame times.
bool pageAsksFor(const char* parameter);
// Replaces the game on the page with a short goodbye (the game has ended; a frozen last frame
// would look broken).
void showFarewell();

}  // namespace platform
