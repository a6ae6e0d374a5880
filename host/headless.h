#pragma once
#include "host/options.h"

namespace host {

// Runs the game (or the node-file viewer) without a window and plays the scenario; returns the
// process exit code: 0 when every expectation held, 1 when one failed, 2 on a scenario error.
int runHeadless(const Options& options);

}  // namespace host
