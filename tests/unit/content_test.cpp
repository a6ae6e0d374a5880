// What the content lacks: absent pictures, sounds and node files observed as "missing" once per
// run, and `--check-content`'s list of the pictures content names and no file provides.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/nodefile.h"
#include "engine/observer.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "host/content_check.h"
#include "tests/unit/temp_content.h"

using namespace engine;

namespace {

// Collects the "missing" observations as "name|detail" strings and drops the other kinds. The
// observer captures this fixture, so it has to be removed in TearDown before the fixture dies.
class MissingContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A picture cached by an earlier test could be served without a lookup, and its absence would
    // then go unnoticed.
    TextureCache::instance().clear();
    setObserver([this](const Observation& o) {
      if (o.kind == "missing") missing.push_back(o.name + "|" + o.detail);
    });
  }
  void TearDown() override {
    setObserver(nullptr);
    Audio::instance().close();
    TextureCache::instance().clear();
  }
  TempContent content;
  std::vector<std::string> missing;
};

}  // namespace

// Each of the three rounds asks for gone.png twice and for none.mp3 as both effect and music,
// which makes six requests apiece, yet one observation of each is expected. here.png counts as
// present although the folder holds here.svg.
TEST_F(MissingContentTest, EachAbsentPictureSoundAndNodeFileIsObservedOncePerRun) {
  content.write("here.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
  content.write("here.csb", R"({"root": {"name": "here"}})");
  Audio::instance().open(true);
  for (int screen = 0; screen < 3; ++screen) {
    // With the cache emptied, gone.png is looked up afresh each round, so the single report cannot
    // be owed to a cached result.
    TextureCache::instance().clear();  // as every new screen does
    Sprite::create("here.png");
    Sprite::create("gone.png");
    Sprite::create("gone.png");
    loadNode("here.csb");
    loadNode("lost.csb");
    Audio::instance().playEffect("sounds/none.mp3");
    Audio::instance().playBackgroundMusic("sounds/none.mp3", true);
  }
  // The order is that of the first failed requests in round one: picture, node file, sound.
  EXPECT_EQ(missing, (std::vector<std::string>{"gone.png|picture", "lost.csb|node file",
                                               "sounds/none.mp3|sound"}));
  forgetMissing();  // a new run
  TextureCache::instance().clear();
  Sprite::create("gone.png");
  EXPECT_EQ(missing.back(), "gone.png|picture");
  // Three from the first run and one from the second, since only gone.png was asked for again.
  EXPECT_EQ(missing.size(), 4u);
}

// Builds a small content tree where names are provided in different ways: ui/drawn.png by an SVG
// of the same stem, raster.png by the file itself, and spark.png by an SVG in the folder of the
// plist that names it. Names must be gathered from sprites, from nested children, from the keys of
// texture tracks and from particle files.
TEST(ContentCheck, ListsThePicturesContentNamesAndNoFileProvides) {
  TempContent content;
  const char* svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  content.write("res/ui/drawn.svg", svg);
  content.write("res/particles/spark.svg", svg);
  content.write("res/raster.png", "not checked for its pixels");
  content.write("scenes/screen.csb", R"({"root": {"name": "screen", "children": [
      {"name": "a", "type": "sprite", "image": "ui/drawn.png"},
      {"name": "b", "type": "sprite", "image": "raster.png"},
      {"name": "c", "type": "sprite", "image": "ui/absent.png"},
      {"name": "d", "children": [{"name": "e", "type": "sprite", "image": "ui/deep.png"}]}]},
    "tracks": [{"node": "a", "property": "texture",
                "keys": [[0, "ui/drawn.png"], [10, "ui/swapped.png"]]}]})");
  content.write("res/particles/burst.plist", R"(<?xml version="1.0"?><plist><dict>
      <key>textureFileName</key><string>spark.png</string></dict></plist>)");
  content.write("res/particles/empty.plist", R"(<?xml version="1.0"?><plist><dict>
      <key>textureFileName</key><string>nowhere.png</string></dict></plist>)");
  engine::Files::instance().addSearchPath("res");
  engine::Files::instance().addSearchPath("scenes");

  host::ContentReport report = host::checkContent();
  // Distinct names: drawn, raster, absent, deep and swapped from the scene, spark and nowhere from
  // the plists. ui/drawn.png is named by a sprite and by a key but counts once.
  EXPECT_EQ(report.named, 7u);
  std::vector<std::string> gaps;
  for (const host::ContentGap& gap : report.missing)
    gaps.push_back(gap.picture + " <- " + gap.namedBy);
  // Seven names less the three provided leave these four. The comparison covers their order too.
  EXPECT_EQ(gaps,
            (std::vector<std::string>{
                "nowhere.png <- res/particles/empty.plist", "ui/absent.png <- scenes/screen.csb",
                "ui/deep.png <- scenes/screen.csb", "ui/swapped.png <- scenes/screen.csb"}));
  FILE* sink = std::tmpfile();
  // Four gaps give 1, so the result is a flag and not a count. A report with three names and no
  // gaps gives 0. The temporary file keeps the printed text out of the test output.
  EXPECT_EQ(host::printContentReport(report, sink), 1);
  EXPECT_EQ(host::printContentReport({3, {}}, sink), 0);
  std::fclose(sink);
}
