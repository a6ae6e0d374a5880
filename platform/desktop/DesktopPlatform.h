#pragma once
// The platform side on the desktop: what sits at the other end of the message bridge. It answers
// the banner request with the configured height, shows a labelled banner strip while the game
// says so, copies photographs into a gallery folder and logs every message.
#include <functional>
#include <string>

namespace engine {
class Renderer;
}

namespace platform {

class DesktopPlatform {
 public:
  // bannerHeight: the banner's height in device pixels reported to the game, or -1 for a device
  // that never answers banner requests. dataDir: the writable folder (gallery/ goes under it).
  DesktopPlatform(int bannerHeight, std::string dataDir);

  // A message text from the game (the platform side's receiving method).
  void receive(const std::string& text);

  bool bannerShown() const { return bannerShown_; }
  int bannerHeight() const { return bannerHeight_; }
  const std::string& galleryDir() const { return gallery_; }
  // Draws the banner strip over the top of the output while it is shown.
  void drawOverlay(engine::Renderer& renderer) const;
  // Called with each photograph's path once it is in the gallery (a page offers it as a
  // download from there).
  void setPhotoSaved(std::function<void(const std::string& path)> fn) {
    photoSaved_ = std::move(fn);
  }

 private:
  void savePhoto();

  int bannerHeight_;
  std::string data_;
  std::string gallery_;
  bool bannerShown_ = false;
  unsigned photos_ = 0;
  std::function<void(const std::string& path)> photoSaved_;
};

}  // namespace platform
