#include "engine/settings.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace {

// Opening happens once, before the first frame, and may wait for the platform side's lock a
// while: a store that cannot be opened leaves the whole run on defaults.
constexpr int kOpenWaitMs = 500;

// What the first 16 bytes of every SQLite database hold.
constexpr char kHeader[] = "SQLite format 3";
constexpr size_t kHeaderSize = sizeof kHeader;  // with its terminating zero, as in the file

// Another connection holds the lock: the write may succeed later, unlike a full disk's.
bool isBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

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

// SQLite takes a file shorter than its 100-byte header for an empty database and writes a new
// one over it without a word, so a file cut down to a byte would vanish unnoticed. Any non-empty
// file that does not start with the header is therefore judged here. False when the file cannot
// be read at all: that is a matter of access, for SQLite to report.
bool lacksHeader(const std::string& path, long long size, std::string* reason) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[kHeaderSize] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0) return false;
  *reason = "not a database: " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
            " without SQLite's header";
  return true;
}

// "20261226T013000Z": sorts as it happened, and is the same on every device whatever its zone.
std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "00000000T000000Z";
  if (gmtime_r(&now, &utc)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The order of a kept-aside copy from the rest of its name ("20261226T013000Z" or
// "20261226T013000Z-2"); false for a name this store did not make.
bool asideOrder(const std::string& rest, std::pair<std::string, long>* order) {
  const std::string stamp = rest.substr(0, 16);
  if (stamp.size() != 16 || stamp[8] != 'T' || stamp[15] != 'Z') return false;
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) {
    if (stamp[i] < '0' || stamp[i] > '9') return false;
  }
  long number = 1;
  if (rest.size() > 16) {
    if (rest[16] != '-' || rest.size() == 17 || rest.size() > 26) return false;
    number = 0;
    for (size_t i = 17; i < rest.size(); ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      number = number * 10 + (rest[i] - '0');
    }
  }
  *order = {stamp, number};
  return true;
}

}  // namespace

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

  std::string aside;
  std::string trimmed;
  if (!keepAside(&aside, &trimmed)) {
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
    log("settings: %s is unusable (%s); moved it to %s and started a fresh store%s", path.c_str(),
        reason.c_str(), aside.c_str(), trimmed.c_str());
    return true;
  }
  closeHandle();
  removeIfEmpty(path);
  oneLine(&freshReason);
  log("settings: %s is unusable (%s); moved it to %s but could not create a fresh store: %s%s",
      path.c_str(), reason.c_str(), aside.c_str(), freshReason.c_str(), trimmed.c_str());
  path_.clear();
  return false;
}

bool Settings::keepAside(std::string* aside, std::string* trimmed) {
  // Each damaged store is evidence of its own fault: a later one must not take an earlier one's
  // name, not even within the same second.
  const std::string base = path_ + ".corrupt-" + utcStamp();
  *aside = base;
  for (int n = 2; exists(*aside); ++n)
    *aside = base + "-" + std::to_string(n);
  if (std::rename(path_.c_str(), aside->c_str()) != 0) return false;

  // A store that is damaged at every start would otherwise fill the folder; the newest copies
  // say the most about the fault that is still happening.
  namespace fs = std::filesystem;
  const fs::path own(path_);
  const std::string prefix = own.filename().string() + ".corrupt-";
  const fs::path folder = own.has_parent_path() ? own.parent_path() : fs::path(".");
  std::vector<std::pair<std::pair<std::string, long>, fs::path>> kept;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::pair<std::string, long> order;
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        asideOrder(name.substr(prefix.size()), &order))
      kept.emplace_back(order, it->path());
  }
  std::sort(kept.begin(), kept.end());
  const size_t keep = static_cast<size_t>(kKeptCorrupt);
  const size_t extra = kept.size() > keep ? kept.size() - keep : 0;
  std::string deleted;
  std::string stuck;
  for (size_t i = 0; i < extra; ++i) {
    const std::string old = kept[i].second.string();
    std::string& list = std::remove(old.c_str()) == 0 ? deleted : stuck;
    list += (list.empty() ? "" : ", ") + old;
  }
  const std::string keeps = " (the newest " + std::to_string(kKeptCorrupt) + " are kept)";
  if (!deleted.empty()) *trimmed += "; deleted the oldest kept copy " + deleted + keeps;
  if (!stuck.empty()) *trimmed += "; could not delete the oldest kept copy " + stuck + keeps;
  return true;
}

bool Settings::attach(std::string* reason, bool* unusable) {
  // SQLite would quietly take a zero-length file for a new database. It holds no store: either
  // the process creating it died before the first write, or it was truncated and the content is
  // gone; either way it is reported and kept aside rather than silently reused.
  struct stat info;
  const bool regular = ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (regular && info.st_size == 0) {
    *reason = "the file is empty";
    *unusable = true;
    return false;
  }
  if (regular && lacksHeader(path_, info.st_size, reason)) {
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
  sqlite3_busy_timeout(db_, kOpenWaitMs);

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
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  return true;
}

void Settings::close() {
  if (!held_.empty() && !writeHeld(kFlushWaitMs)) {
    const std::string keys = quotedKeys(held_);
    log("settings: gave up %zu held-back %s to %s, still locked by another connection after "
        "%d ms: %s",
        held_.size(), held_.size() == 1 ? "write" : "writes", path_.c_str(), kFlushWaitMs,
        keys.c_str());
  }
  held_.clear();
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
  // What the game set last, even if the lock keeps it from the file for now.
  for (const Held& h : held_) {
    if (h.key == key) {
      *row = h.row;
      return true;
    }
  }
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
  write(key, Row{Type::Bool, value ? 1 : 0, {}});
}

void Settings::setInt(const std::string& key, int value) {
  write(key, Row{Type::Int, value, {}});
}

void Settings::setString(const std::string& key, const std::string& value) {
  write(key, Row{Type::String, 0, value});
}

// "'a', 'b'" for log lines.
std::string Settings::quotedKeys(const std::vector<Held>& held) {
  std::string keys;
  for (const Held& h : held)
    keys += (keys.empty() ? "'" : ", '") + h.key + "'";
  return keys;
}

std::vector<std::string> Settings::heldBack() const {
  std::vector<std::string> keys;
  for (const Held& h : held_)
    keys.push_back(h.key);
  return keys;
}

void Settings::write(const std::string& key, const Row& row) {
  if (!upsert_) {
    writeFailed("dropped write of '" + key + "': the store is not open");
    return;
  }
  // Written now, the value could be overwritten by an older one of the same key still held back.
  if (!held_.empty()) {
    hold(key, row);
    return;
  }
  const int pagesBefore = pagesWritten();
  std::string error;
  const int rc = upsert(key, row, &error);
  if (isBusy(rc)) {
    hold(key, row);
    return;
  }
  if (rc != SQLITE_DONE) {
    writeFailed("could not write '" + key + "' to " + path_ + ": " + error);
    return;
  }
  // Storing the value a key already holds writes no page, so it succeeds on a full disk too and
  // says nothing about the disk: only a write that reached it ends a run of failures.
  if (pagesWritten() != pagesBefore) writeFailureLogged_ = false;
  notify(key, row);
}

int Settings::upsert(const std::string& key, const Row& row, std::string* error) {
  int rc = sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_text(upsert_, 2,
                           row.type == Type::Bool  ? "bool"
                           : row.type == Type::Int ? "int"
                                                   : "string",
                           -1, SQLITE_STATIC);
  if (rc == SQLITE_OK) {
    rc = row.type == Type::String
             ? sqlite3_bind_text(upsert_, 3, row.text.data(), static_cast<int>(row.text.size()),
                                 SQLITE_STATIC)
             : sqlite3_bind_int64(upsert_, 3, row.integer);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  // Reset before anyone is told, so an observer may read or write the store itself.
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc;
}

void Settings::hold(const std::string& key, const Row& row) {
  // One entry a key, at the place of its latest set: the transaction that lands them tells the
  // observer in the order the game last chose each value.
  held_.erase(
      std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; }),
      held_.end());
  held_.push_back({key, row});
}

void Settings::pump() {
  if (!held_.empty()) writeHeld(kBusyWaitMs);
}

bool Settings::flush() {
  return held_.empty() || writeHeld(kFlushWaitMs);
}

bool Settings::writeHeld(int waitMs) {
  if (!db_) return false;
  sqlite3_busy_timeout(db_, waitMs);
  const int pagesBefore = pagesWritten();
  std::string error;
  // IMMEDIATE takes the write lock first, so a busy store costs one wait, not one a row.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) error = sqlite3_errmsg(db_);
  for (size_t i = 0; rc == SQLITE_OK && i < held_.size(); ++i) {
    rc = upsert(held_[i].key, held_[i].row, &error);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) error = sqlite3_errmsg(db_);
  }
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_))
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  if (isBusy(rc)) return false;

  std::vector<Held> landed;
  landed.swap(held_);
  if (rc != SQLITE_OK) {
    // A full disk or a read-only folder: like any other write that fails, dropped.
    writeFailed("could not write " + quotedKeys(landed) + " to " + path_ + ": " + error);
    return true;
  }
  if (pagesWritten() != pagesBefore) writeFailureLogged_ = false;
  for (const Held& h : landed)
    notify(h.key, h.row);
  return true;
}

void Settings::notify(const std::string& key, const Row& row) {
  if (!observer_) return;
  // A copy, so an observer that replaces itself does not destroy the function it is running in.
  WriteObserver observer = observer_;
  switch (row.type) {
    case Type::Bool:
      observer(key, row.integer ? "true" : "false");
      break;
    case Type::Int:
      observer(key, std::to_string(row.integer));
      break;
    case Type::String:
      observer(key, row.text);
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

}  // namespace engine
