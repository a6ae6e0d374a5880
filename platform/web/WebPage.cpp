#include "platform/web/WebPage.h"

#include <emscripten.h>

#include "engine/log.h"
#include "platform/web/WebLinks.h"

// clang-format off
EM_JS(int, atelier_open_tab, (const char* address), {
  window.open(UTF8ToString(address), "_blank", "noopener");
  // With noopener the browser returns null even when the tab opened, so only a throw fails.
  return 1;
});

EM_JS(int, atelier_download, (const char* path, const char* name), {
  try {
    var bytes = FS.readFile(UTF8ToString(path));
    var url = URL.createObjectURL(new Blob([bytes], {type: "image/png"}));
    var a = document.createElement("a");
    a.href = url;
    a.download = UTF8ToString(name);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, atelier_watch_back, (void), {
  if (Module.atelierBack !== undefined) return;
  Module.atelierBack = 0;
  // One extra history entry keeps the page when the browser goes back; each time it is used up,
  // it is put back and the press handed to the game.
  history.pushState({atelier: 1}, "");
  window.addEventListener("popstate", function() {
    Module.atelierBack++;
    history.pushState({atelier: 1}, "");
  });
});

EM_JS(int, atelier_take_back, (void), {
  var n = Module.atelierBack || 0;
  Module.atelierBack = 0;
  return n;
});

EM_JS(int, atelier_asks_for, (const char* parameter), {
  return new URLSearchParams(location.search).has(UTF8ToString(parameter)) ? 1 : 0;
});

EM_JS(void, atelier_farewell, (void), {
  var page = document.getElementById("farewell");
  var canvas = document.getElementById("canvas");
  if (canvas) canvas.style.display = "none";
  if (page) page.style.display = "flex";
  document.title = "Atelier - see you soon";
});
// clang-format on

namespace platform {

bool openLinkInBrowser(const std::string& url) {
  std::string address = webAddressFor(url);
  if (address.empty()) {
    engine::log("url: refused to open %s (not a store or web link)", url.c_str());
    return false;
  }
  return atelier_open_tab(address.c_str()) != 0;
}

bool offerDownload(const std::string& path, const std::string& name) {
  if (atelier_download(path.c_str(), name.c_str())) return true;
  engine::log("platform: cannot offer %s as a download", path.c_str());
  return false;
}

void watchBackGesture() {
  atelier_watch_back();
}

int takeBackPresses() {
  return atelier_take_back();
}

bool pageAsksFor(const char* parameter) {
  return atelier_asks_for(parameter) != 0;
}

void showFarewell() {
  atelier_farewell();
}

}  // namespace platform
