#pragma once
// The game's persistent key/value store of booleans, integers and strings, kept in one SQLite
// file that the platform side of the app reads and writes too. That is why keys are matched
// exactly (case-sensitive) and values are stored plainly in one table:
//
//   settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)
//
// with type 'bool' (value INTEGER 0 or 1), 'int' (value INTEGER) or 'string' (value TEXT).
//
// Every set is its own committed transaction, so once it returns the value is on disk, unless the
// platform side holds the write lock at that moment: the game thread waits only a few
// milliseconds for it (a screen writes about ten keys on entry, and a frame has 33 ms). Such writes
// are held in memory, the latest value of each key in the order of their latest sets, and written
// together in one transaction by the first frame that finds the lock free (pump()), by flush() when
// the game goes to the background, or by close(). While anything is held back, later sets join it,
// so an older value never lands after a newer one, and reads see what the game last set. Nothing
// here throws or aborts: failures are logged and reads fall back to the caller's default. One
// Settings object is used from one thread at a time.
//
// Type rule: a read returns the stored value only when the row's type matches the getter, so
// getBool() of an 'int' row returns the default rather than guessing from nonzero. The platform
// side writes the same type column, so a mismatch means two parties disagree about a key; the
// default keeps the game on its known behaviour instead of a reinterpretation of someone else's
// value. Rows the getters cannot honour (an 'int' outside the range of int, a value whose SQLite
// storage class does not fit its type, an unknown type) also read as the default.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Settings {
 public:
  using WriteObserver = std::function<void(const std::string& key, const std::string& value)>;

  Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  ~Settings();

  // Opens or creates the store at path (its folder must exist), closing any store already open.
  // A leftover write-ahead log from a process that died is recovered. A file SQLite cannot use as
  // our store (empty, shorter than or without SQLite's header, not a database, failing PRAGMA
  // quick_check, holding tables other than ours) is logged in one line naming the file and the
  // reason, kept aside as path + ".corrupt-<UTC time>" (e.g. ".corrupt-20261226T013000Z", with
  // "-2", "-3", ... for more in one second; never over an earlier one) and replaced by a fresh
  // store. Its -wal, -shm and -journal are deleted so they cannot be replayed into the new file.
  // Only the kKeptCorrupt newest kept-aside copies stay; the same line names any older one it
  // deletes. Returns false, leaving the store closed, only when no store could be made at all
  // (missing folder, no permission, a full disk, the file locked by another process beyond the
  // wait, ...); an empty file it created on the way is removed again.
  bool open(const std::string& path);
  // The store the game and the platform side share; the host opens it in the writable folder
  // as kFileName and reports its writes as observations.
  static Settings& instance();
  static constexpr const char* kFileName = "settings.sqlite";
  // Copies kept aside as damaged that stay; older ones are deleted, the newest telling most
  // about a fault that keeps happening.
  static constexpr int kKeptCorrupt = 3;
  // Writes what is held back (waiting up to kFlushWaitMs for the lock) and closes. What still
  // cannot be written is given up, in one log line naming its keys.
  void close();
  bool isOpen() const { return db_ != nullptr; }
  // The path of the open store; empty while closed.
  const std::string& path() const { return path_; }

  // Reads return defaultValue for an absent key, a row of another type (see above), a closed
  // store or a failed read.
  bool getBool(const std::string& key, bool defaultValue) const;
  int getInt(const std::string& key, int defaultValue) const;
  std::string getString(const std::string& key, const std::string& defaultValue) const;

  // A set replaces the key's value and type. A write that finds the store locked by another
  // connection is held back (see above). Any other failed write, or one on a closed store, leaves
  // the stored value as it was; the first of a run of failures logs one line, the rest none,
  // until a write that changes the file succeeds or the store is opened again.
  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, int value);
  void setString(const std::string& key, const std::string& value);

  // Tries once, waiting at most kBusyWaitMs, to write what is held back. The director calls it
  // at the start of every frame; it costs nothing while nothing is held back.
  void pump();
  // Writes what is held back, waiting up to kFlushWaitMs for the lock (the director calls it as
  // the game goes to the background, where the process may be killed without another frame). What
  // cannot be written stays held back for the next frame or close(). Returns whether nothing is
  // held back now.
  bool flush();
  // Keys whose latest value is held back, in the order of their latest sets.
  std::vector<std::string> heldBack() const;
  // How long one write on the game thread waits for another connection's lock, and how long a
  // flush does.
  static constexpr int kBusyWaitMs = 3;
  static constexpr int kFlushWaitMs = 1000;

  // The stored value as text for checks and logs: "true"/"false" for a bool, decimal for an int,
  // the text for a string. std::nullopt when absent or when no getter would return the row.
  std::optional<std::string> describe(const std::string& key) const;

  // Called after every successful write, once it is committed, with the key and describe()'s
  // text of the new value: for a write held back, when the transaction that carries it commits.
  // Never called for a write that failed or was given up.
  void setWriteObserver(WriteObserver fn) { observer_ = std::move(fn); }

 private:
  enum class Type { Bool, Int, String };
  struct Row {
    Type type = Type::String;
    long long integer = 0;
    std::string text;
  };
  struct Held {
    std::string key;
    Row row;
  };

  // Opens path_ and checks it; on failure says why and whether the content is at fault.
  bool attach(std::string* reason, bool* unusable);
  // Moves the unusable path_ aside under a name no earlier copy has (*aside) and deletes the
  // copies beyond kKeptCorrupt (*trimmed: the log line's words about them). False, with errno
  // set, when the file could not be moved.
  bool keepAside(std::string* aside, std::string* trimmed);
  bool readRow(const std::string& key, Row* row) const;
  void write(const std::string& key, const Row& row);
  // Binds and steps the upsert for one row; an SQLite result code.
  int upsert(const std::string& key, const Row& row, std::string* error);
  void hold(const std::string& key, const Row& row);
  // One transaction with everything held back, waiting at most waitMs for the lock. False while
  // the lock stays taken (all stays held back); true once they landed or another error dropped
  // them.
  bool writeHeld(int waitMs);
  void notify(const std::string& key, const Row& row);
  static std::string quotedKeys(const std::vector<Held>& held);
  void writeFailed(const std::string& why);
  // Pages this connection has written to the file so far.
  int pagesWritten() const;
  void closeHandle();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::string path_;
  WriteObserver observer_;
  // Reads happen on every touch and writes several times a touch; a store that keeps failing them
  // logs once for each run of failures, not once a call.
  mutable bool readFailureLogged_ = false;
  bool writeFailureLogged_ = false;
  // Writes the lock held back, oldest first; a key appears once, with its latest value.
  std::vector<Held> held_;
};

}  // namespace engine
