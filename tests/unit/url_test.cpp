/*
 * Follows a URL from openURL through the installed opener to a separate program, and checks how
 * percentEncode escapes text. The fixture writes a shell script into a temporary directory, and
 * the script leaves its arguments in a file there. A test wraps a DesktopUrlOpener for that script
 * in a callback, calls openURL, and reads the file to learn what arrived. What the engine reported
 * along the way is checked through seen and logs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/url.h"
#include "engine_fixture.h"
#include "host/desktop_url.h"

using namespace engine;

namespace {

// A stand-in for the system's opener that takes a while and writes down what it was given, one
// argument a line.
class UrlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id in the name keeps test processes running side by side out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("atelier-url-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    program = (dir / "opener").string();
    // The unnamed stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(program) << "#!/bin/sh\nsleep 1\nfor a in \"$@\"; do echo \"$a\"; done > \""
                           << (dir / "args").string() << "\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    // The callbacks hold a reference to an opener local to the test body, which is gone by now, so
    // the callback must not outlive the test.
    setUrlOpener(nullptr);
    EngineTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::string waitForArgs() {
    // Gives up after 100 waits of 50 ms, about 5 s; if the file never appears, the result is an
    // empty string.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(dir / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir;
  std::string program;
};

TEST_F(UrlTest, StoreLinkGoesToTheOpenerAsOneArgumentWithoutWaitingForIt) {
  host::DesktopUrlOpener opener(program);
  setUrlOpener([&](const std::string& url) { return opener.open(url); });
  // The script prints a line per argument, so a split at the space would show up as extra lines.
  const std::string url = "market://search?q=pub:Two Words; echo gotcha";
  auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(openURL(url));
  // The opener sleeps for a second; the game's frame must not.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(waitForArgs(), url + "\n");  // no shell split or ran any part of it
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "url");
  EXPECT_EQ(seen[0].name, url);
}

TEST_F(UrlTest, OnlyTheSchemesTheGameUsesAreOpened) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {{"market://details?id=a.b.c", true},
               {"https://example.org/x", true},
               {"http://example.org", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"market://", false},
               {"", false},
               {"-help", false}};
  for (auto& c : cases)
    EXPECT_EQ(host::DesktopUrlOpener::allowed(c.url), c.allowed) << c.url;
  host::DesktopUrlOpener opener(program);
  setUrlOpener([&](const std::string& url) { return opener.open(url); });
  EXPECT_FALSE(openURL("file:///etc/passwd"));
  EXPECT_EQ(seen.size(), 1u);  // still observed: the game did ask
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("refused"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(dir / "args"));
}

TEST_F(UrlTest, WithoutAnOpenerTheRequestIsOnlyObserved) {
  EXPECT_FALSE(openURL("market://details?id=a.b.c"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "market://details?id=a.b.c");
}

TEST(PercentEncode, KeepsUnreservedCharactersAndEscapesEveryOtherByte) {
  // Escapes work on bytes, not characters: the two bytes C3 AB become %C3%AB, and a newline keeps
  // its leading zero as %0A.
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"Atelier Games", "Atelier%20Games"}, {"", ""},
      {"a-b.c_d~e09", "a-b.c_d~e09"},       {"Owl & Co+?#/=%", "Owl%20%26%20Co%2B%3F%23%2F%3D%25"},
      {"Zo\xc3\xab", "Zo%C3%AB"},           {"\n\x7f", "%0A%7F"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(percentEncode(c.text), c.encoded) << c.text;
}

}  // namespace
