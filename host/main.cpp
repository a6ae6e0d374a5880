// The atelier binary: the game in a window, or headless under a scenario.
#include <cstdio>

#include "host/content_check.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/window.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = host::parseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "atelier: %s\n%s", error.c_str(), host::usage());
    return 2;
  }
  if (options->checkContent) return host::runContentCheck(options->assets);
  return options->headless ? host::runHeadless(*options) : host::runWindow(*options);
}
