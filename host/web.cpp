// The game in a browser's page: the canvas is the window, the browser runs the frame loop (one
// game frame each time a frame interval has passed), the page's lasting storage is the data
// folder, and the page's own events stand in for the phone's: hidden and shown for background
// and foreground, the back gesture or Escape for the back key.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/director.h"
#include "engine/observer.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "host/game_window.h"
#include "host/options.h"
#include "host/session.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebStore.h"

namespace {

constexpr const char* kLastingDir = "/data";
constexpr double kStoreWaitMs = 3000;  // a browser that never answers does not keep the game out

struct Page {
  enum class Stage { WaitingForStore, Playing, Ended };
  Stage stage = Stage::WaitingForStore;
  host::Options options;
  std::unique_ptr<host::GameWindow> window;
  std::unique_ptr<host::Session> session;
  double next = 0;  // when the next game frame is due (ms)
};

Page page;

// The CSS size of the canvas: the page lays it out over the whole viewport.
void canvasSize(int& w, int& h) {
  double cw = 0, ch = 0;
  emscripten_get_element_css_size("#canvas", &cw, &ch);
  w = std::max(1, static_cast<int>(cw));
  h = std::max(1, static_cast<int>(ch));
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (page.window) page.window->background(e->hidden);
  if (e->hidden) platform::saveStore();  // the page may never come back
  return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  if (page.window) page.window->syncSize();
  return EM_FALSE;
}

bool start() {
  platform::StoreState store = platform::storeState(kStoreWaitMs);
  if (store == platform::StoreState::Loading) return false;
  page.options.data = store == platform::StoreState::Lasting ? kLastingDir : platform::scratchDir();
  // The write-ahead log's index is a file the store maps into memory, and the page's file system
  // writes a mapping back only when it is unmapped: the copy IndexedDB kept is stale. Without
  // it, opening the store rebuilds the index from the log itself (the page is its only user).
  std::remove((page.options.data + "/" + engine::Settings::kFileName + "-shm").c_str());
  int w = 0, h = 0;
  canvasSize(w, h);
  page.window = std::make_unique<host::GameWindow>();
  page.window->setFocusIsForeground(false);
  page.window->setFrameTimes(platform::pageAsksFor("frame-times"));
  if (!page.window->open(w, h)) return true;
  int banner = std::max(50, page.window->height() / 10);
  page.session = std::make_unique<host::Session>(page.options, false, banner);
  auto* platformSide = &page.session->platform();
  page.window->renderer()->setOverlay(
      [platformSide](engine::Renderer& r) { platformSide->drawOverlay(r); });
  platformSide->setPhotoSaved([](const std::string& path) {
    // The gallery copy is only the download's source: the browser keeps the photograph.
    platform::offerDownload(path, path.substr(path.rfind('/') + 1));
    std::remove(path.c_str());
  });
  engine::Settings::instance().setWriteObserver(
      [](const std::string& key, const std::string& value) {
        engine::observe("setting", key, value);
        platform::saveStore();
      });
  engine::setUrlOpener([](const std::string& url) { return platform::openLinkInBrowser(url); });
  platform::watchBackGesture();
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
  if (!page.session->ok() || !page.session->launch()) {
    std::fprintf(stderr, "atelier: the game did not start\n");
    return true;
  }
  page.stage = Page::Stage::Playing;
  page.next = emscripten_get_now();
  return true;
}

void end() {
  page.stage = Page::Stage::Ended;
  platform::saveStore();
  emscripten_cancel_main_loop();
  platform::showFarewell();
}

void frame() {
  if (page.stage == Page::Stage::WaitingForStore) {
    if (!start()) return;
    if (page.stage != Page::Stage::Playing) return end();
  }
  auto& director = engine::Director::instance();
  double now = emscripten_get_now();
  if (now < page.next) return;
  double interval = director.frameInterval() * 1000.0;
  // A page that falls behind (a slow phone, a tab in the background) skips the frames it missed.
  page.next = std::max(page.next + interval, now - interval);
  for (int presses = platform::takeBackPresses(); presses > 0; --presses) {
    director.queueKey(engine::KeyCode::Back, true);
    director.queueKey(engine::KeyCode::Back, false);
  }
  page.window->step();
  if (director.hasEnded() || page.window->closed()) end();
}

}  // namespace

int main() {
  platform::mountStore(kLastingDir);
  page.options.assets = "/assets";
  // Each observation as a JSON line on the console, for tests and for looking into a problem.
  if (platform::pageAsksFor("events")) page.options.events = "/dev/stdout";
  // The browser calls frame() before each repaint; main returns at once and the page lives on.
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
