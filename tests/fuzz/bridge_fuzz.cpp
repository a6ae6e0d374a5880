// The bridge's native entry: any bytes as the platform side's message text.
#include "engine/settings.h"
#include "fuzz_common.h"
#include "game/framework/NativeBridge.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  engine::Settings::instance().open(fuzz::scratch() + "/settings.sqlite");
  setPlatformMethod([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string message = fuzz::text(data, size);
  CPPNativeCallHandler(message.c_str());
  return 0;
}
