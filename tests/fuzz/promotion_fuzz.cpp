// The promotion server's two documents: any bytes as a response body.
#include "fuzz_common.h"
#include "game/promo/Promotion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string body = fuzz::text(data, size);
  std::string reason;
  MainPromotion main;
  if (parseMainPromotion(body, main, reason)) {
    // Whatever got through must be harmless to hand to the store and the texture cache.
    if (main.ad && (!isPackageName(main.ad->package) || !isContentName(main.ad->picture)))
      __builtin_trap();
    for (auto& app : main.thumbnails) {
      if (!isPackageName(app.package) || !isContentName(app.picture)) __builtin_trap();
    }
  }
  ExitPromotion exit;
  if (parseExitPromotion(body, exit, reason)) {
    for (auto& app : exit.slots) {
      if (!isPackageName(app.package) || !isContentName(app.picture)) __builtin_trap();
    }
  }
  return 0;
}
