/*
 * Plays the phone's part for the desktop game. Each message is parsed as JSON and matched by its
 * method name; banner messages answer with a height or flip the flag that drawOverlay() reads, and
 * a photo message copies the picture into the gallery. Unknown or malformed messages are only
 * logged.
 */
#include "platform/desktop/DesktopPlatform.h"

#include <jansson.h>

#include <chrono>
#include <filesystem>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/renderer.h"

namespace platform {

namespace fs = std::filesystem;

// gallery_ is built from data_, not from the moved-from dataDir, so data_ must stay declared
// before gallery_.
DesktopPlatform::DesktopPlatform(int bannerHeight, std::string dataDir)
    : bannerHeight_(bannerHeight), data_(std::move(dataDir)), gallery_(data_ + "/gallery") {}

void DesktopPlatform::receive(const std::string& text) {
  json_error_t error;
  json_t* message = json_loads(text.c_str(), JSON_DECODE_ANY, &error);
  json_t* name =
      json_is_object(message) ? json_object_get(message, "calling_method_name") : nullptr;
  json_t* params =
      json_is_object(message) ? json_object_get(message, "calling_method_params") : nullptr;
  std::string what = json_is_string(name) ? json_string_value(name) : "";
  engine::log("platform: received %s", text.c_str());
  // Zero is still reported, as the string "0"; only a negative height leaves the request
  // unanswered.
  if (what == "loadAdMobBanner" && json_is_object(params) && bannerHeight_ >= 0) {
    // The real banner reports its height once it has loaded: on a later frame.
    engine::deliverPlatformMessage(
        "{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"" +
        std::to_string(bannerHeight_) + "\"}}");
  } else if (what == "showAd") {
    bannerShown_ = true;
  } else if (what == "hideAd") {
    bannerShown_ = false;
  } else if (what == "savePhoto") {
    savePhoto();
  } else if (what == "loadAdMobInterstitial") {
    engine::log("platform: an interstitial would show now; nothing takes the touches here");
  }
  // name and params are borrowed from message and end with it. When parsing failed message is
  // null, which json_decref accepts.
  json_decref(message);
}

void DesktopPlatform::savePhoto() {
  fs::path photo = fs::path(data_) / "GalleryImageName.png";
  std::error_code ec;
  fs::create_directories(gallery_, ec);
  auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  fs::path target;
  // The stamp stays fixed while photos_ grows, so each try has a new name, even for two
  // photographs in one millisecond.
  do {
    target = fs::path(gallery_) /
             ("photo-" + std::to_string(stamp) + "-" + std::to_string(++photos_) + ".png");
  } while (fs::exists(target, ec));
  fs::copy_file(photo, target, ec);
  if (ec) {
    engine::log("platform: cannot copy %s into the gallery: %s", photo.c_str(),
                ec.message().c_str());
  } else {
    engine::log("platform: photograph saved as %s", target.c_str());
    if (photoSaved_) photoSaved_(target.string());
  }
}

void DesktopPlatform::drawOverlay(engine::Renderer& renderer) const {
  // The game may have asked for the banner, but a height of 0 or -1 draws no strip.
  if (!bannerShown_ || bannerHeight_ <= 0) return;
  renderer.drawBanner(bannerHeight_, 0x3b5b8c, "banner ad");
}

}  // namespace platform
