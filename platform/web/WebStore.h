#pragma once
// The game's writable folder in a browser: a folder of the page's memory that the browser's
// IndexedDB keeps between visits. What is there is loaded once before the game starts; after
// that every save() copies the folder's changes back in one IndexedDB transaction, so a reload
// finds either the old or the new state of every file, never a mixture.
//
// Where the browser keeps nothing (IndexedDB missing, as in some private windows, or refusing)
// the game plays on a folder that lasts only as long as the page, with one console line.
#include <string>

namespace platform {

enum class StoreState { Loading, Lasting, PageOnly };

// Starts loading the lasting folder at dir (e.g. "/data"). Call once.
void mountStore(const std::string& dir);
// Loading until the browser answered or waitMs passed since mountStore; then where the game's
// files live: Lasting (dir) or PageOnly (a folder that is not kept; see scratchDir()).
StoreState storeState(double waitMs);
// The folder the game writes to when nothing lasts.
const char* scratchDir();
// Copies the folder's changes into IndexedDB, now or, when a copy is under way, right after it.
// A failure (a full disk) logs one line and leaves the last good copy in place.
void saveStore();

}  // namespace platform
