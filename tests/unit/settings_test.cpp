#include "engine/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log.h"

using engine::Settings;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The copies of a store kept aside as damaged, oldest first by name.
std::vector<std::string> keptAside(const std::string& path) {
  const fs::path store(path);
  const std::string prefix = store.filename().string() + ".corrupt-";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(store.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A second connection to the file, standing in for the platform side of the app.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // The first row's columns joined with '|', or "" when there is no row.
  std::string row(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    std::string out;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atelier-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "settings.db").string();
    engine::setLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string path_;
  std::vector<std::string> log_;
};

TEST_F(SettingsTest, AbsentKeysGiveTheNamedDefault) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("present", 1);
  for (bool fallback : {false, true})
    EXPECT_EQ(s.getBool("missing", fallback), fallback);
  for (int fallback : {0, -7, INT_MAX})
    EXPECT_EQ(s.getInt("missing", fallback), fallback);
  for (const char* fallback : {"", "blue"})
    EXPECT_EQ(s.getString("missing", fallback), fallback);
  EXPECT_EQ(s.describe("missing"), std::nullopt);
}

// What the store holds after writeSample(), as describe() texts.
const std::vector<std::pair<std::string, std::string>> kSample = {
    {"music", "true"},
    {"hints", "false"},
    {"level", "0"},
    {"lowest", std::to_string(INT_MIN)},
    {"highest", std::to_string(INT_MAX)},
    {"name", "Étoile ✓"},
    {"empty", ""},
    {"nul", std::string("a\0b", 3)},
    {"Music", "7"},
};

void writeSample(Settings& s) {
  s.setBool("music", true);
  s.setBool("hints", false);
  s.setInt("level", 0);
  s.setInt("lowest", INT_MIN);
  s.setInt("highest", INT_MAX);
  s.setString("name", "Étoile ✓");
  s.setString("empty", "");
  s.setString("nul", std::string("a\0b", 3));
  s.setInt("Music", 7);  // a different key from "music"
}

void expectSample(const Settings& s) {
  EXPECT_TRUE(s.getBool("music", false));
  EXPECT_FALSE(s.getBool("hints", true));
  EXPECT_EQ(s.getInt("level", -1), 0);
  EXPECT_EQ(s.getInt("lowest", 0), INT_MIN);
  EXPECT_EQ(s.getInt("highest", 0), INT_MAX);
  EXPECT_EQ(s.getString("name", ""), "Étoile ✓");
  EXPECT_EQ(s.getString("empty", "x"), "");
  EXPECT_EQ(s.getString("nul", ""), std::string("a\0b", 3));
  EXPECT_EQ(s.getInt("Music", 0), 7);
  EXPECT_EQ(s.getInt("MUSIC", -1), -1);
  for (const auto& [key, text] : kSample)
    EXPECT_EQ(s.describe(key), text) << key;
}

TEST_F(SettingsTest, ValuesRoundTripAndSurviveReopening) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  writeSample(s);
  expectSample(s);

  s.close();
  EXPECT_FALSE(s.isOpen());
  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.path(), path_);
  expectSample(s);

  ASSERT_TRUE(s.open(s.path()));  // reopening through path() itself
  expectSample(s);

  Settings other;  // a second object on the same file, as after a restart of the game
  s.close();
  ASSERT_TRUE(other.open(path_));
  expectSample(other);

  EXPECT_TRUE(log_.empty()) << log_.front();
  EXPECT_TRUE(keptAside(path_).empty());
}

TEST_F(SettingsTest, OverwriteReplacesValueAndType) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("k", 5);
  s.setInt("k", 6);
  EXPECT_EQ(s.getInt("k", 0), 6);
  s.setString("k", "six");
  EXPECT_EQ(s.getInt("k", -1), -1);
  EXPECT_EQ(s.getString("k", ""), "six");
  s.setBool("k", true);
  EXPECT_EQ(s.getString("k", "none"), "none");
  EXPECT_TRUE(s.getBool("k", false));
  EXPECT_EQ(s.describe("k"), "true");
}

// A read must honour the stored type, never reinterpret the value: an int 0 read as a bool with
// default true stays true, an int 1 read with default false stays false, and so on.
TEST_F(SettingsTest, ReadOfAnotherTypeGivesTheDefault) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("zero", 0);
  s.setInt("one", 1);
  s.setBool("yes", true);
  s.setString("digits", "12");
  s.setString("truth", "true");
  for (const char* key : {"zero", "one", "digits", "truth"}) {
    for (bool fallback : {false, true})
      EXPECT_EQ(s.getBool(key, fallback), fallback) << key;
  }
  for (const char* key : {"yes", "digits"})
    EXPECT_EQ(s.getInt(key, -5), -5) << key;
  for (const char* key : {"zero", "one", "yes"})
    EXPECT_EQ(s.getString(key, "d"), "d") << key;
}

TEST_F(SettingsTest, RowsAreSharedPlainlyWithThePlatformSide) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setBool("music", true);
  s.setInt("level", -3);
  s.setString("name", "blue");

  RawDb platform(path_);
  EXPECT_EQ(platform.row("SELECT type, value, typeof(value) FROM settings WHERE key = 'music'"),
            "bool|1|integer");
  EXPECT_EQ(platform.row("SELECT type, value, typeof(value) FROM settings WHERE key = 'level'"),
            "int|-3|integer");
  EXPECT_EQ(platform.row("SELECT type, value, typeof(value) FROM settings WHERE key = 'name'"),
            "string|blue|text");

  platform.exec(
      "INSERT INTO settings VALUES ('vibrate', 'bool', 1), ('volume', 'int', 80), "
      "('theme', 'string', 'night'), ('huge', 'int', 5000000000), ('textual', 'int', '12'), "
      "('ratio', 'float', 0.5), ('nothing', 'string', NULL)");
  EXPECT_TRUE(s.getBool("vibrate", false));
  EXPECT_EQ(s.getInt("volume", 0), 80);
  EXPECT_EQ(s.getString("theme", ""), "night");
  // Rows no getter can honour read as the default instead of a truncated or converted value.
  EXPECT_EQ(s.getInt("huge", -1), -1);
  EXPECT_EQ(s.getInt("textual", -1), -1);
  EXPECT_EQ(s.getString("nothing", "d"), "d");
  for (const char* key : {"huge", "textual", "ratio", "nothing"}) {
    EXPECT_EQ(s.describe(key), std::nullopt) << key;
  }
}

TEST_F(SettingsTest, ObserverSeesSuccessfulWritesOnly) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  std::vector<std::pair<std::string, std::string>> seen;
  s.setWriteObserver([&](const std::string& key, const std::string& value) {
    seen.emplace_back(key, value);
    // Told only once the write is in the store.
    EXPECT_EQ(s.describe(key), value);
  });
  s.setBool("music", false);
  s.setInt("level", 12);
  s.setString("name", "red");
  s.setInt("level", 12);  // an unchanged value is still a write
  using Seen = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(seen, (Seen{{"music", "false"}, {"level", "12"}, {"name", "red"}, {"level", "12"}}));
  EXPECT_TRUE(log_.empty());
}

// What another connection finds in the file for key: the value column as text, "" when absent.
std::string committedValue(const std::string& path, const std::string& key) {
  return RawDb(path).row("SELECT value FROM settings WHERE key = '" + key + "'");
}

TEST_F(SettingsTest, WritesALockHoldsBackLandLaterNewestLast) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("level", 1);
  s.setString("name", "red");
  using Seen = std::vector<std::pair<std::string, std::string>>;
  Seen seen;
  s.setWriteObserver([&](const std::string& key, const std::string& value) {
    seen.emplace_back(key, value);
    // Told only once committed: another connection reads it already (what the kill test needs).
    const std::string raw = value == "true" ? "1" : value == "false" ? "0" : value;
    EXPECT_EQ(committedValue(path_, key), raw) << key;
  });

  RawDb platform(path_);
  platform.exec("BEGIN IMMEDIATE");
  platform.exec("INSERT INTO settings VALUES ('vibrate', 'bool', 1)");
  s.setInt("level", 2);
  s.setBool("music", true);
  s.setInt("level", 3);  // replaces the held 2 and goes behind "music"
  s.setString("name", "green");
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(log_.empty()) << log_.front();  // held back, nothing failed
  EXPECT_EQ(s.heldBack(), (std::vector<std::string>{"music", "level", "name"}));
  // Reads give what the game set last, under the same type rule as stored rows.
  EXPECT_EQ(s.getInt("level", 0), 3);
  EXPECT_TRUE(s.getBool("music", false));
  EXPECT_EQ(s.getInt("music", -1), -1);
  EXPECT_EQ(s.describe("name"), "green");
  EXPECT_EQ(committedValue(path_, "level"), "1");

  s.pump();  // still locked: everything stays held
  EXPECT_EQ(s.heldBack().size(), 3u);
  EXPECT_TRUE(seen.empty());

  platform.exec("COMMIT");
  // While anything is held back a new write joins it, free lock or not, so that no held value
  // can land after a newer one.
  s.setInt("extra", 5);
  EXPECT_EQ(s.heldBack().size(), 4u);
  EXPECT_TRUE(seen.empty());
  s.pump();
  EXPECT_TRUE(s.heldBack().empty());
  EXPECT_EQ(seen, (Seen{{"music", "true"}, {"level", "3"}, {"name", "green"}, {"extra", "5"}}));

  // The flush for going to the background lands them as well.
  seen.clear();
  platform.exec("BEGIN IMMEDIATE");
  s.setInt("level", 4);
  platform.exec("ROLLBACK");
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(seen, (Seen{{"level", "4"}}));
  s.setInt("level", 5);  // nothing held: written at once
  EXPECT_EQ(seen.size(), 2u);

  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.getInt("level", 0), 5);
  EXPECT_EQ(s.getString("name", ""), "green");
  EXPECT_TRUE(s.getBool("music", false));
  EXPECT_TRUE(s.getBool("vibrate", false));  // the platform side's own write stands beside ours
  EXPECT_TRUE(log_.empty()) << log_.front();
}

TEST_F(SettingsTest, WritesStillLockedAtCloseAreGivenUpInOneLine) {
  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("level", 1);
  int notified = 0;
  s.setWriteObserver([&](const std::string&, const std::string&) { ++notified; });
  {
    RawDb platform(path_);
    platform.exec("BEGIN IMMEDIATE");
    s.setInt("level", 2);
    s.setString("name", "x");
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.heldBack(), (std::vector<std::string>{"level", "name"}));
    s.close();
    platform.exec("ROLLBACK");
  }
  EXPECT_EQ(notified, 0);
  ASSERT_EQ(log_.size(), 1u);
  for (const std::string& part : {std::string("gave up"), path_, std::string("'level', 'name'")})
    EXPECT_NE(log_[0].find(part), std::string::npos) << part << " in " << log_[0];

  ASSERT_TRUE(s.open(path_));
  EXPECT_TRUE(s.heldBack().empty());
  EXPECT_EQ(s.getInt("level", 0), 1);
  EXPECT_EQ(s.describe("name"), std::nullopt);
}

TEST_F(SettingsTest, ClosedStoreReadsDefaultsAndDropsWrites) {
  Settings never;
  EXPECT_FALSE(never.isOpen());
  EXPECT_EQ(never.path(), "");
  EXPECT_EQ(never.getInt("level", 4), 4);
  EXPECT_EQ(never.describe("level"), std::nullopt);

  Settings s;
  ASSERT_TRUE(s.open(path_));
  s.setInt("level", 1);
  s.close();
  EXPECT_EQ(s.path(), "");
  int notified = 0;
  s.setWriteObserver([&](const std::string&, const std::string&) { ++notified; });
  EXPECT_EQ(s.getInt("level", 4), 4);
  log_.clear();
  s.setInt("level", 2);
  s.setBool("music", true);  // one line for each store, not for each dropped write
  never.setString("name", "x");
  EXPECT_EQ(notified, 0);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("'level'"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("'name'"), std::string::npos) << log_[1];

  ASSERT_TRUE(s.open(path_));
  EXPECT_EQ(s.getInt("level", 0), 1);  // dropped, not queued
}

TEST_F(SettingsTest, OpenFailsWithoutTouchingAnythingWhenNoStoreCanBeMade) {
  const std::string missing = (dir_ / "no-such-folder" / "settings.db").string();
  Settings s;
  EXPECT_FALSE(s.open(missing));
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.path(), "");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find(missing), std::string::npos) << log_[0];
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

// Builds a file with plain SQLite (rollback journal, so the file is complete once closed).
void makeDatabase(const std::string& path, const std::string& sql) {
  RawDb(path).exec(sql);
}

// A real store whose b-tree pages were overwritten after it was written.
void makeDamagedStore(const std::string& path) {
  {
    Settings s;
    ASSERT_TRUE(s.open(path));
    for (int i = 0; i < 200; ++i)
      s.setString("key" + std::to_string(i), std::string(100, 'v'));
  }
  std::string bytes = readBytes(path);
  ASSERT_GT(bytes.size(), 4u * 4096);
  for (size_t i = 2 * 4096; i < 4 * 4096; ++i)
    bytes[i] = static_cast<char>(i * 37);
  writeBytes(path, bytes);
}

TEST_F(SettingsTest, UnusableFilesAreMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
  };
  std::string garbage;
  for (int i = 0; i < 3000; ++i)
    garbage += static_cast<char>("not a store\n\x01\xfe"[i % 14]);
  const std::vector<Case> cases = {
      {"garbage", [&](const std::string& p) { writeBytes(p, garbage); }, "not a database"},
      {"zero-length", [](const std::string& p) { writeBytes(p, ""); }, "empty"},
      {"another table",
       [](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE scores(player TEXT, points INT); "
                      "INSERT INTO scores VALUES('a', 3)");
       },
       "foreign schema: unexpected table 'scores'"},
      {"settings with other columns",
       [](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE settings(name TEXT PRIMARY KEY, val INTEGER); "
                      "INSERT INTO settings VALUES('level', 3)");
       },
       "foreign schema: settings table has columns (name pk, val)"},
      {"settings without a primary key",
       [](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE settings(key TEXT, type TEXT, value); "
                      "INSERT INTO settings VALUES('level', 'int', 3)");
       },
       "foreign schema: settings table has columns (key, type, value)"},
      {"damaged pages", makeDamagedStore, "quick_check failed"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / (std::string(c.name) + ".db")).string();
    c.make(path);
    if (HasFatalFailure()) return;
    const std::string original = readBytes(path);
    log_.clear();

    Settings s;
    ASSERT_TRUE(s.open(path));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(path), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find(c.reason), std::string::npos) << log_[0];
    const std::vector<std::string> kept = keptAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(kept[0]), original);
    EXPECT_NE(log_[0].find(kept[0]), std::string::npos) << log_[0];

    // The fresh store holds nothing of the old file and works, now and after reopening.
    EXPECT_EQ(s.getInt("level", -1), -1);
    EXPECT_EQ(s.describe("key0"), std::nullopt);
    s.setInt("level", 9);
    log_.clear();
    ASSERT_TRUE(s.open(path));
    EXPECT_EQ(s.getInt("level", -1), 9);
    EXPECT_TRUE(log_.empty()) << log_.front();
  }
}

// SQLite itself takes a 1-byte file for an empty database; every other size it refuses. Each must
// be reported and kept, whether random bytes or a real store cut short.
TEST_F(SettingsTest, ShortFilesAreKeptAsideWhateverTheirSize) {
  const std::string store = (dir_ / "whole.db").string();
  makeDatabase(store,
               "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value); "
               "INSERT INTO settings VALUES('level', 'int', 3)");
  const std::string whole = readBytes(store);
  ASSERT_GT(whole.size(), 100u);
  const std::string junk = [] {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
      bytes += "not a store "[i % 12];
    return bytes;
  }();

  for (size_t size : {1, 2, 15, 16, 99, 100}) {
    for (const std::string* source : {&junk, &whole}) {
      const std::string kind = source == &junk ? "junk" : "cut";
      SCOPED_TRACE(kind + " of " + std::to_string(size) + " bytes");
      const std::string path = (dir_ / (kind + std::to_string(size) + ".db")).string();
      const std::string original = source->substr(0, size);
      writeBytes(path, original);
      log_.clear();
      Settings s;
      ASSERT_TRUE(s.open(path));
      ASSERT_EQ(log_.size(), 1u);
      EXPECT_NE(log_[0].find(path), std::string::npos) << log_[0];
      const std::vector<std::string> kept = keptAside(path);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readBytes(kept[0]), original);
      EXPECT_EQ(s.getInt("level", -1), -1);
      s.setInt("level", 4);
      EXPECT_EQ(s.getInt("level", -1), 4);
    }
  }

  log_.clear();
  Settings s;
  ASSERT_TRUE(s.open(store));
  EXPECT_EQ(s.getInt("level", -1), 3);
  EXPECT_TRUE(log_.empty()) << log_.front();
  EXPECT_TRUE(keptAside(store).empty());
}

TEST_F(SettingsTest, EachDamagedStoreIsKeptUnderANameOfItsOwn) {
  std::vector<std::string> lines;
  for (const char* content : {"first", "second"}) {
    writeBytes(path_, content);
    log_.clear();
    Settings s;
    ASSERT_TRUE(s.open(path_));
    ASSERT_EQ(log_.size(), 1u);
    lines.push_back(log_[0]);
  }
  const std::vector<std::string> kept = keptAside(path_);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(readBytes(kept[0]), "first");
  EXPECT_EQ(readBytes(kept[1]), "second");
  // A UTC time to the second, and a number when a second copy comes within the same second.
  const std::regex name(".*\\.corrupt-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?");
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_TRUE(std::regex_match(kept[i], name)) << kept[i];
    EXPECT_NE(lines[i].find(kept[i]), std::string::npos) << lines[i];
  }
}

TEST_F(SettingsTest, OnlyTheNewestKeptCopiesStay) {
  ASSERT_EQ(Settings::kKeptCorrupt, 3);
  const std::string earlier = path_ + ".corrupt-20200101T000000Z";
  for (const char* suffix : {"", "-2", "-10"})
    writeBytes(earlier + suffix, suffix);
  // Names the store did not make are not its to delete.
  for (const char* other : {".corrupt", ".corrupt-notes.txt", ".corrupt-20200101T000000Z-wal"})
    writeBytes(path_ + other, "someone else's");

  auto openDamaged = [&] {
    writeBytes(path_, "damaged");
    log_.clear();
    Settings s;
    EXPECT_TRUE(s.open(path_));
    EXPECT_EQ(log_.size(), 1u);
    return log_.empty() ? std::string() : log_[0];
  };
  std::string line = openDamaged();
  EXPECT_NE(line.find("deleted the oldest kept copy " + earlier + " "), std::string::npos) << line;
  EXPECT_FALSE(fs::exists(earlier));
  // "-10" came after "-2" in its second, whatever the order of the characters.
  line = openDamaged();
  EXPECT_NE(line.find("deleted the oldest kept copy " + earlier + "-2 "), std::string::npos)
      << line;
  EXPECT_FALSE(fs::exists(earlier + "-2"));
  EXPECT_TRUE(fs::exists(earlier + "-10"));

  std::vector<std::string> kept = keptAside(path_);
  std::vector<std::string> ours;
  std::copy_if(kept.begin(), kept.end(), std::back_inserter(ours), [&](const std::string& p) {
    return p.find("notes") == std::string::npos && p.find("-wal") == std::string::npos;
  });
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours[0], earlier + "-10");
  EXPECT_EQ(readBytes(ours[1]), "damaged");
  EXPECT_EQ(readBytes(ours[2]), "damaged");
  for (const char* other : {".corrupt", ".corrupt-notes.txt", ".corrupt-20200101T000000Z-wal"})
    EXPECT_EQ(readBytes(path_ + other), "someone else's") << other;
}

// Child side of the kill test: writes until killed and acknowledges each write the store reports
// done (through the observer) with its sequence number, so the parent knows what was promised.
[[noreturn]] void writeUntilKilled(const std::string& path, int round, int ackFd) {
  engine::setLogSink(nullptr);  // let anything unexpected reach stderr
  Settings s;
  if (!s.open(path)) _exit(2);
  int32_t sequence = 0;
  s.setWriteObserver([&](const std::string&, const std::string&) {
    if (write(ackFd, &sequence, sizeof sequence) != sizeof sequence) _exit(3);
  });
  for (int i = 0; i < 1000000; ++i) {
    sequence = 2 * i;
    s.setInt("r" + std::to_string(round) + ".k" + std::to_string(i), i);
    sequence = 2 * i + 1;
    s.setString("last", "r" + std::to_string(round) + ".v" + std::to_string(i));
  }
  _exit(0);  // never unwinds into the test runner; under sanitizers it would report the leftovers
}

TEST_F(SettingsTest, AcknowledgedWritesSurviveSigkill) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::map<std::string, int> durable;  // every int write known to be in the store, all rounds
  std::string lastString = "<absent>";

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Round 0 must create the store; later rounds may also die while the child is still opening.
    const int killAfterAcks = std::uniform_int_distribution<int>(round == 0 ? 1 : 0, 60)(rng);
    const int extraMicros = std::uniform_int_distribution<int>(0, 3000)(rng);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      writeUntilKilled(path_, round, fds[1]);
    }
    ::close(fds[1]);

    std::vector<int32_t> acks;
    int32_t ack;
    while (static_cast<int>(acks.size()) < killAfterAcks &&
           read(fds[0], &ack, sizeof ack) == sizeof ack) {
      acks.push_back(ack);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(extraMicros));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (read(fds[0], &ack, sizeof ack) == sizeof ack)
      acks.push_back(ack);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    for (size_t i = 0; i < acks.size(); ++i)
      ASSERT_EQ(acks[i], static_cast<int32_t>(i));
    const int acked = static_cast<int>(acks.size());
    if (acked > 0) {
      ASSERT_TRUE(fs::exists(path_ + "-wal"));  // the crash left a log to recover
    }

    const std::string prefix = "r" + std::to_string(round);
    std::vector<std::string> allowedStrings;
    for (int w = 0; w < acked; ++w) {
      if (w % 2 == 0) durable[prefix + ".k" + std::to_string(w / 2)] = w / 2;
      if (w % 2 == 1) lastString = prefix + ".v" + std::to_string(w / 2);
    }
    allowedStrings.push_back(lastString);
    // The write after the last acknowledgement may have committed just before the kill.
    if (acked % 2 == 1) allowedStrings.push_back(prefix + ".v" + std::to_string(acked / 2));

    log_.clear();
    Settings s;
    ASSERT_TRUE(s.open(path_));
    EXPECT_TRUE(log_.empty()) << log_.front();
    for (const auto& [key, value] : durable)
      ASSERT_EQ(s.getInt(key, -1), value) << key;
    const std::string unackedInt = prefix + ".k" + std::to_string(acked / 2);
    if (acked % 2 == 0 && s.getInt(unackedInt, -1) != -1) {
      EXPECT_EQ(s.getInt(unackedInt, -1), acked / 2);
      durable[unackedInt] = acked / 2;
    }
    EXPECT_EQ(s.describe(prefix + ".k" + std::to_string(acked / 2 + 1)), std::nullopt);
    const std::string stored = s.getString("last", "<absent>");
    EXPECT_NE(std::find(allowedStrings.begin(), allowedStrings.end(), stored), allowedStrings.end())
        << stored;
    lastString = stored;
  }
  EXPECT_TRUE(keptAside(path_).empty());
}

}  // namespace
