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
  EXPECT_FALSE(fs::exists(path_ + ".corrupt"));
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

  // The platform side holding the write lock past the wait makes writes fail; a run of failures
  // is logged by its first.
  auto whileLocked = [&](const std::function<void()>& writes) {
    RawDb platform(path_);
    platform.exec("BEGIN IMMEDIATE");
    writes();
    platform.exec("ROLLBACK");
  };
  seen.clear();
  whileLocked([&] {
    s.setInt("level", 13);
    s.setBool("music", true);
  });
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("'level'"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find("database is locked"), std::string::npos) << log_[0];
  EXPECT_EQ(s.getInt("level", 0), 12);
  EXPECT_FALSE(s.getBool("music", true));

  s.setInt("level", 14);  // the store works again once the lock is gone
  EXPECT_EQ(seen, (Seen{{"level", "14"}}));
  whileLocked([&] { s.setString("name", "blue"); });  // a new run of failures is logged again
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[1].find("'name'"), std::string::npos) << log_[1];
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
    EXPECT_EQ(readBytes(path + ".corrupt"), original);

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
  EXPECT_FALSE(fs::exists(path_ + ".corrupt"));
}

}  // namespace
