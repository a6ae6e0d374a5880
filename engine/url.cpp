#include "engine/url.h"

#include "engine/observer.h"

namespace engine {
namespace {
UrlOpener& opener() {
  static UrlOpener o;
  return o;
}
}  // namespace

void setUrlOpener(UrlOpener o) {
  opener() = std::move(o);
}

bool openURL(const std::string& url) {
  observe("url", url);
  return opener() && opener()(url);
}

}  // namespace engine
