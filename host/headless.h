#pragma once
#include "host/options.h"

namespace host {

// Runs the game (or the node-file viewer) without a window and plays the scenario; returns the
// process exit code: 0 when every expectation held, 1 when one failed, 2 on a scenario error.
int runHeadless(const Options& options);

// Points the engine's files at the content and the writable folder and opens the settings.
void setUpContent(const Options& options, const std::string& dataDir);

}  // namespace host
