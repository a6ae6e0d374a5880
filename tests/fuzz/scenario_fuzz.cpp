// Scenario files: any bytes as a .scn script, parsed.
#include "fuzz_common.h"
#include "host/scenario.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  scenario::Scenario script;
  std::string error;
  if (scenario::parse("input.scn", fuzz::text(data, size), script, error)) {
    for (auto& c : script.commands) {
      // A point the parser let through is inside the design area.
      if (c.a.isPoint() &&
          (c.a.point.x < 0 || c.a.point.x > 640 || c.a.point.y < 0 || c.a.point.y > 960))
        __builtin_trap();
    }
  }
  return 0;
}
