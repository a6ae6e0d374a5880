#pragma once
#include "host/options.h"

namespace host {

// Runs the game in a window in real time, or plays --scenario FILE there. Returns the exit code;
// with no display it prints one line that says so and how to run headless, and returns 1.
int runWindow(const Options& options);

}  // namespace host
