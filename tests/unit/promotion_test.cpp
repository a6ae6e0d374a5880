/*
 * Checks what promotion documents may bring into the game: which package and content names pass,
 * how a document's address is built, and what the two parsers keep. A parser fails, with a reason,
 * only when the body as a whole is unusable; a bad entry inside a sound document is logged and
 * skipped. The document tests therefore look at three things together: the return value, the
 * entries kept and the lines caught by the log sink.
 */
#include "game/promo/Promotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"

using namespace engine;

namespace {

TEST(PromotionNames, OnlyWellFormedPackageAndContentNamesPass) {
  // The two rules differ. A package name needs at least two dotted parts, each starting with a
  // letter, so "paint" and "org.2example" fail as packages yet pass as content. Content names may
  // also hold slashes and hyphens, but no empty, "." or ".." part between slashes.
  struct Case {
    const char* name;
    bool package, content;
  } cases[] = {
      {"org.example.paint", true, true},
      {"org.example_2.Paint_Box", true, true},
      {"com.x", true, true},
      {"promotion/puzzles.png", false, true},
      {"a-b/c_d/e.f.png", false, true},
      {"", false, false},
      {"paint", false, true},
      {"org..example", false, true},
      {".org.example", false, true},
      {"org.example.", false, true},
      {"org.2example", false, true},
      {"1org.example", false, true},
      {"org.exa mple", false, false},
      {"org.example/../../x", false, false},
      {"javascript:alert(1)", false, false},
      {"https://evil.example/x", false, false},
      {"org.example&referrer=x", false, false},
      {"org.example\n", false, false},
      {"/etc/passwd", false, false},
      {"../secret.png", false, false},
      {"promotion/../../secret.png", false, false},
      {"promotion/./x.png", false, false},
      {"promotion//x.png", false, false},
      {"promotion\\x.png", false, false},
      {"promotion/x.png/", false, false},
  };
  for (const Case& c : cases) {
    // The quotes make the empty name and the one ending in a line break visible in a failure
    // message.
    SCOPED_TRACE(std::string("\"") + c.name + "\"");
    EXPECT_EQ(isPackageName(c.name), c.package);
    EXPECT_EQ(isContentName(c.name), c.content);
  }
  // Well formed but for its 302 characters, so only a limit on length can turn it down.
  EXPECT_FALSE(isPackageName("a." + std::string(300, 'b')));
  EXPECT_EQ(promotionUrl("http://h:1/promo/", "main"), "http://h:1/promo/main.json");
}

TEST(PromotionDocuments, BadEntriesAreDroppedAndTheRestKept) {
  std::vector<std::string> logs;
  setLogSink([&](const std::string& line) { logs.push_back(line); });
  MainPromotion main;
  std::string reason;
  // The raw string needs its ~ delimiter because the text itself contains )" after alert(1, which
  // would end a plain one. Of the nine thumbnails, the second to fifth are bad; paint, a, b and c
  // fill the four places, and d is cut.
  ASSERT_TRUE(parseMainPromotion(
      R"~({"ad": {"package": "org.example.puzzles", "picture": "promotion/puzzles.png"},
          "thumbnails": [{"package": "org.example.paint", "picture": "promotion/paint.png"},
                         {"package": "javascript:alert(1)", "picture": "promotion/x.png"},
                         {"package": "org.example.x", "picture": "/etc/passwd"},
                         {"package": 7, "picture": "promotion/x.png"}, "text",
                         {"package": "org.example.a", "picture": "a.png"},
                         {"package": "org.example.b", "picture": "b.png"},
                         {"package": "org.example.c", "picture": "c.png"},
                         {"package": "org.example.d", "picture": "d.png"}]})~",
      main, reason));
  EXPECT_EQ(main.ad, (PromotedApp{"org.example.puzzles", "promotion/puzzles.png"}));
  std::vector<std::string> packages;
  for (auto& app : main.thumbnails)
    packages.push_back(app.package);
  EXPECT_EQ(packages, (std::vector<std::string>{"org.example.paint", "org.example.a",
                                                "org.example.b", "org.example.c"}));
  EXPECT_EQ(logs.size(), 5u);  // four bad entries and the cut after four apps

  // A repeated key or a missing closing brace spoils the whole document. Members of the wrong type
  // do not: the document parses and they are left empty, just as when they are absent.
  struct Case {
    const char* body;
    bool parses;
  } cases[] = {
      {"<html>Service unavailable</html>", false},
      {"", false},
      {"[1, 2]", false},
      {R"({"ad": 1, "ad": 2})", false},
      {R"({"ad": {"package": "org.example.a", "picture": "a.png"})", false},
      {R"({"ad": "org.example.a", "thumbnails": {"package": "org.example.a"}})", true},
      {R"({})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    MainPromotion out;
    // `reason` is shared by all the cases, so it is emptied first; after the call it must be empty
    // exactly when the parse succeeded.
    reason.clear();
    EXPECT_EQ(parseMainPromotion(c.body, out, reason), c.parses);
    EXPECT_EQ(reason.empty(), c.parses);
    EXPECT_FALSE(out.ad);
    EXPECT_TRUE(out.thumbnails.empty());
  }

  // A list is read to its sixteenth entry at most, however many bad ones come first.
  std::string slots;
  // Sixteen bad entries put the one good entry seventeenth, just past the limit.
  for (int i = 0; i < 16; ++i)
    slots += R"({"package": 7}, )";
  logs.clear();
  ExitPromotion late;
  ASSERT_TRUE(parseExitPromotion(
      R"({"slots": [)" + slots + R"({"package": "org.example.a", "picture": "a.png"}]})", late,
      reason));
  EXPECT_TRUE(late.slots.empty());
  // Sixteen lines for the bad entries and one for the limit, which comes last.
  ASSERT_EQ(logs.size(), 17u);
  EXPECT_NE(logs.back().find("\"slots\" holds more than 16 entries"), std::string::npos);

  ExitPromotion exit;
  ASSERT_TRUE(parseExitPromotion(
      R"({"slots": [{"package": "org.example.trains", "picture": "promotion/trains.png"},
                    {"package": "org.example.trains", "picture": "../x.png"}]})",
      exit, reason));
  // Both entries name the same package, but the second one's picture climbs out of its folder, so
  // only the first is kept.
  EXPECT_EQ(exit.slots, (std::vector<PromotedApp>{{"org.example.trains", "promotion/trains.png"}}));
  setLogSink(nullptr);
}

}  // namespace
