/*
 * Keeps the game's folder in IndexedDB through Emscripten's IDBFS, which works in memory and is
 * copied across on request. Mounting starts an asynchronous load, and the state leaves 0 once: to
 * 1 when the files are in, or to 2 when storage fails or takes too long. Callers poll storeState()
 * until it is no longer Loading, and saves take effect only in state 1.
 */
#include "platform/web/WebStore.h"

#include <emscripten.h>
#include <sys/stat.h>

// clang-format off
EM_JS(void, atelier_store_mount, (const char* dir), {
  var path = UTF8ToString(dir);
  var store = Module.atelierStore = {
    dir: path, state: 0, busy: false, again: false, saves: 0, failures: 0, logged: false,
    started: Date.now()
  };
  // One copy at a time; writes that come in during one are taken by the next, straight after.
  store.save = function() {
    // A save copies deletions too, so one made before the load finished could wipe the stored
    // files with an empty folder.
    if (store.state !== 1) return;
    if (store.busy) {
      // A flag rather than a count: three saves during one copy lead to a single further copy,
      // which holds all their writes.
      store.again = true;
      return;
    }
    store.busy = true;
    var done = function(err) {
      store.busy = false;
      if (err) {
        store.failures++;
        if (!store.logged) console.warn("atelier: cannot keep the game's files: " + (err.message || err));
        store.logged = true;
      } else {
        store.saves++;
        store.logged = false;
      }
      if (store.again) {
        store.again = false;
        store.save();
      }
    };
    try {
      FS.syncfs(false, done);
    } catch (e) {
      // A throw also goes through done, or busy would stay set and block later saves.
      done(e);
    }
  };
  function give_up(why) {
    if (store.state === 0) {
      console.warn("atelier: nothing will be kept after this visit (" + why + ")");
      store.state = 2;
    }
  }
  try {
    if (typeof indexedDB === "undefined" || !indexedDB) return give_up("no IndexedDB");
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    // true loads from IndexedDB into memory; the save above passes false for the other direction.
    FS.syncfs(true, function(err) {
      if (store.state !== 0) return;  // too late: the game already plays elsewhere
      if (err) return give_up("IndexedDB: " + (err.message || err));
      store.state = 1;
      // Leaving or reloading: one last copy, which the browser usually lets finish.
      window.addEventListener("pagehide", store.save);
    });
  } catch (e) {
    give_up("IndexedDB: " + (e.message || e));
  }
});

EM_JS(int, atelier_store_state, (double waitMs), {
  var store = Module.atelierStore;
  if (!store) return 2;
  if (store.state === 0 && Date.now() - store.started > waitMs) {
    console.warn("atelier: IndexedDB did not answer in time; nothing will be kept after this visit");
    // Settles the matter: a load that finishes later sees a state other than 0 and leaves it
    // alone.
    store.state = 2;
  }
  return store.state;
});

EM_JS(void, atelier_store_save, (void), {
  var store = Module.atelierStore;
  if (store && store.save) store.save();
});
// clang-format on

namespace platform {

void mountStore(const std::string& dir) {
  atelier_store_mount(dir.c_str());
}

StoreState storeState(double waitMs) {
  switch (atelier_store_state(waitMs)) {
    case 0:
      return StoreState::Loading;
    case 1:
      return StoreState::Lasting;
    default:
      return StoreState::PageOnly;
  }
}

const char* scratchDir() {
  static const char* dir = [] {
    mkdir("/scratch", 0700);
    return "/scratch";
  }();
  return dir;
}

void saveStore() {
  atelier_store_save();
}

}  // namespace platform
