// The atelier binary: the game in a window, or headless under a scenario.
#include <cstdio>

#include "host/content_check.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/verbs.h"
#ifndef ATELIER_NO_WINDOW
#include "host/window.h"
#endif

// The modes are tried in a fixed order, so --check-content wins over --headless when both are
// given. The checks in parseOptions come first: --headless without a scenario is refused even
// then.
int main(int argc, char** argv) {
  std::string error;
  auto options = host::parseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "atelier: %s\n%s", error.c_str(), host::usage());
    // The same code as a headless scenario error, distinct from 1 for a failed expectation.
    return 2;
  }
  if (options->help) {
    std::fputs(host::usage(), stdout);
    std::printf(
        "\nA scenario file (--scenario FILE) has one of these a line; # starts a comment:\n%s",
        scenario::usage().c_str());
    return 0;
  }
  if (options->checkContent) return host::runContentCheck(options->assets);
  if (options->headless) return host::runHeadless(*options);
#ifdef ATELIER_NO_WINDOW
  std::fprintf(stderr, "atelier: this build has no window; run it with --headless\n");
  return 2;
#else
  return host::runWindow(*options);
#endif
}
