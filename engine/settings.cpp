#include "engine/settings.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/log.h"

namespace engine {
namespace {

// The platform side may hold the write lock for a moment; wait that long rather than drop a
// write, but not so long that a stuck peer freezes the game.
constexpr int kBusyTimeoutMs = 500;

// Errors that say the file's content is bad, as opposed to errors of access (permissions, locks,
// I/O) where the file may be fine and must not be moved aside.
bool isContentError(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement that yields at most one interesting text value in its first row.
int queryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (out) *out = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      if (out) out->clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

// A full disk lets SQLite create the file of a new store but not write its first page. The empty
// file this open made is taken back: the next start would take it for a store that lost its
// content and move it aside as damaged.
void removeIfEmpty(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) return;
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// quick_check reports span several lines; a log entry is one.
void oneLine(std::string* text) {
  for (char& c : *text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
}

}  // namespace

struct Settings::Row {
  Type type = Type::String;
  long long integer = 0;
  std::string text;
};

Settings::~Settings() {
  close();
}

bool Settings::open(const std::string& pathArg) {
  // A copy: pathArg may be path_ itself (reopening), which close() clears.
  const std::string path = pathArg;
  close();
  path_ = path;
  std::string reason;
  bool unusable = false;
  struct stat info;
  const bool existed = ::stat(path.c_str(), &info) == 0;
  if (attach(&reason, &unusable)) return true;
  closeHandle();
  if (!existed) removeIfEmpty(path);
  oneLine(&reason);
  if (!unusable) {
    log("settings: cannot open %s: %s", path.c_str(), reason.c_str());
    path_.clear();
    return false;
  }

  const std::string aside = path + ".corrupt";
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    log("settings: %s is unusable (%s) and could not be moved to %s: %s", path.c_str(),
        reason.c_str(), aside.c_str(), std::strerror(errno));
    path_.clear();
    return false;
  }
  // A leftover log or journal belongs to the file that was moved aside; it must not be paired
  // with the new file that takes its name.
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    std::remove((path + suffix).c_str());

  std::string freshReason;
  bool freshUnusable = false;
  if (attach(&freshReason, &freshUnusable)) {
    log("settings: %s is unusable (%s); moved it to %s and started a fresh store", path.c_str(),
        reason.c_str(), aside.c_str());
    return true;
  }
  closeHandle();
  removeIfEmpty(path);
  oneLine(&freshReason);
  log("settings: %s is unusable (%s); moved it to %s but could not create a fresh store: %s",
      path.c_str(), reason.c_str(), aside.c_str(), freshReason.c_str());
  path_.clear();
  return false;
}

bool Settings::attach(std::string* reason, bool* unusable) {
  // SQLite would quietly take a zero-length file for a new database. It holds no store: either
  // the process creating it died before the first write, or it was truncated and the content is
  // gone; either way it is reported and kept aside rather than silently reused.
  struct stat info;
  if (::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    *reason = "the file is empty";
    *unusable = true;
    return false;
  }

  auto fail = [&](int rc) {
    *reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    *unusable = isContentError(rc);
    return false;
  };

  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  // Checks come before anything that writes, so a file that is moved aside keeps the exact bytes
  // it was found with. The first read also recovers a -wal left by a process that was killed.
  std::string check;
  if ((rc = queryText(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    *reason = "quick_check failed: " + check;
    *unusable = true;
    return false;
  }

  // SQLite's own tables (sqlite_sequence, sqlite_stat1, ...) may appear without anyone asking.
  std::string foreign;
  rc = queryText(db_,
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                 "'sqlite\\_%' ESCAPE '\\' AND name <> 'settings' COLLATE NOCASE LIMIT 1",
                 &foreign);
  if (rc != SQLITE_OK) return fail(rc);
  if (!foreign.empty()) {
    *reason = "foreign schema: unexpected table '" + foreign + "'";
    *unusable = true;
    return false;
  }
  std::string columns;
  rc = queryText(db_,
                 "SELECT group_concat(name || CASE WHEN pk > 0 THEN ' pk' ELSE '' END, ', ') "
                 "FROM (SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid)",
                 &columns);
  if (rc != SQLITE_OK) return fail(rc);
  const bool hasTable = !columns.empty();
  if (hasTable && columns != "key pk, type, value") {
    *reason = "foreign schema: settings table has columns (" + columns + ")";
    *unusable = true;
    return false;
  }

  std::string mode;
  if ((rc = queryText(db_, "PRAGMA journal_mode = WAL", &mode)) != SQLITE_OK) return fail(rc);
  if (mode != "wal") {
    *reason = "cannot use a write-ahead log (journal mode stays '" + mode + "')";
    return false;
  }
  // A commit in WAL mode is complete once its frames are handed to the kernel with write(); a
  // killed process cannot take back what the kernel holds, so at every level an acknowledged set
  // survives SIGKILL and the next open replays it from the -wal. The level decides what survives
  // the device losing power: NORMAL syncs the log only at checkpoints, so the last sets could
  // vanish with a flat battery; FULL syncs the log on every commit. Sets are rare (a player's
  // choice, not a frame's work), so one fsync each is cheap: FULL.
  if ((rc = queryText(db_, "PRAGMA synchronous = FULL", nullptr)) != SQLITE_OK) return fail(rc);

  if (!hasTable) {
    rc = sqlite3_exec(db_,
                      "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                      "value)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }

  // Prepared once: reads happen on every touch and should not pay for parsing.
  rc = sqlite3_prepare_v3(db_, "SELECT type, value FROM settings WHERE key = ?1", -1,
                          SQLITE_PREPARE_PERSISTENT, &read_, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_prepare_v3(db_,
                          "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                          "value = excluded.value",
                          -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  return true;
}

void Settings::close() {
  closeHandle();
  path_.clear();
  readFailureLogged_ = false;
  writeFailureLogged_ = false;
}

void Settings::closeHandle() {
  sqlite3_finalize(read_);
  sqlite3_finalize(upsert_);
  read_ = nullptr;
  upsert_ = nullptr;
  // The last connection to close checkpoints the log into the main file and deletes it.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Settings::readRow(const std::string& key, Row* row) const {
  if (!read_) return false;
  bool found = false;
  sqlite3_bind_text(read_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(read_);
  if (rc == SQLITE_ROW) {
    const unsigned char* type = sqlite3_column_text(read_, 0);
    const std::string typeText = type ? reinterpret_cast<const char*>(type) : "";
    const int storage = sqlite3_column_type(read_, 1);
    if (typeText == "bool" && storage == SQLITE_INTEGER) {
      row->type = Type::Bool;
      row->integer = sqlite3_column_int64(read_, 1) != 0;
      found = true;
    } else if (typeText == "int" && storage == SQLITE_INTEGER) {
      long long value = sqlite3_column_int64(read_, 1);
      if (value >= INT_MIN && value <= INT_MAX) {
        row->type = Type::Int;
        row->integer = value;
        found = true;
      }
    } else if (typeText == "string" && storage == SQLITE_TEXT) {
      const unsigned char* text = sqlite3_column_text(read_, 1);
      row->type = Type::String;
      row->text.assign(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(read_, 1)));
      found = true;
    }
  } else if (rc != SQLITE_DONE && !readFailureLogged_) {
    log("settings: could not read '%s' from %s: %s", key.c_str(), path_.c_str(),
        sqlite3_errmsg(db_));
    readFailureLogged_ = true;
  }
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) readFailureLogged_ = false;
  sqlite3_reset(read_);
  sqlite3_clear_bindings(read_);
  return found;
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
  Row row;
  return readRow(key, &row) && row.type == Type::Bool ? row.integer != 0 : defaultValue;
}

int Settings::getInt(const std::string& key, int defaultValue) const {
  Row row;
  return readRow(key, &row) && row.type == Type::Int ? static_cast<int>(row.integer) : defaultValue;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
  Row row;
  return readRow(key, &row) && row.type == Type::String ? row.text : defaultValue;
}

std::optional<std::string> Settings::describe(const std::string& key) const {
  Row row;
  if (!readRow(key, &row)) return std::nullopt;
  switch (row.type) {
    case Type::Bool:
      return row.integer ? "true" : "false";
    case Type::Int:
      return std::to_string(row.integer);
    case Type::String:
      return row.text;
  }
  return std::nullopt;
}

void Settings::setBool(const std::string& key, bool value) {
  write(key, Type::Bool, value ? 1 : 0, nullptr);
}

void Settings::setInt(const std::string& key, int value) {
  write(key, Type::Int, value, nullptr);
}

void Settings::setString(const std::string& key, const std::string& value) {
  write(key, Type::String, 0, &value);
}

void Settings::write(const std::string& key, Type type, long long integer,
                     const std::string* text) {
  if (!upsert_) {
    writeFailed("dropped write of '" + key + "': the store is not open");
    return;
  }
  int rc = sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_text(upsert_, 2,
                           type == Type::Bool  ? "bool"
                           : type == Type::Int ? "int"
                                               : "string",
                           -1, SQLITE_STATIC);
  if (rc == SQLITE_OK) {
    rc = text ? sqlite3_bind_text(upsert_, 3, text->data(), static_cast<int>(text->size()),
                                  SQLITE_STATIC)
              : sqlite3_bind_int64(upsert_, 3, integer);
  }
  const int pagesBefore = pagesWritten();
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  // Reset before telling the observer, so it may read or write the store itself.
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    writeFailed("could not write '" + key + "' to " + path_ + ": " + error);
    return;
  }
  // Storing the value a key already holds writes no page, so it succeeds on a full disk too and
  // says nothing about the disk: only a write that reached it ends a run of failures.
  if (pagesWritten() != pagesBefore) writeFailureLogged_ = false;
  if (!observer_) return;
  // A copy, so an observer that replaces itself does not destroy the function it is running in.
  WriteObserver observer = observer_;
  switch (type) {
    case Type::Bool:
      observer(key, integer ? "true" : "false");
      break;
    case Type::Int:
      observer(key, std::to_string(integer));
      break;
    case Type::String:
      observer(key, *text);
      break;
  }
}

int Settings::pagesWritten() const {
  int pages = 0;
  int highest = 0;
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &pages, &highest, 0);
  return pages;
}

void Settings::writeFailed(const std::string& why) {
  // A full disk or a read-only folder fails every write, several a touch: one line says so.
  if (writeFailureLogged_) return;
  writeFailureLogged_ = true;
  log("settings: %s (later failures go unlogged until a write reaches the file)", why.c_str());
}

Settings& Settings::shared() {
  static Settings s;
  return s;
}

}  // namespace engine
