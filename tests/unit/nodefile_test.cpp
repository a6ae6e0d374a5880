/*
 * Checks that loadNode turns JSON node files into trees, and how it reports files it can't use.
 * Tests write small files into a TempContent, load them, then inspect the tree and the log lines
 * gathered in its lines member. Bad values and unreadable files give a null root, while embedding
 * that loops or goes too deep still gives a tree, with one node left empty. A faulty file is
 * logged once per run, so the table tests make a new TempContent for each case and can reuse a
 * file name and still expect a line.
 */
#include "engine/nodefile.h"

#include <gtest/gtest.h>

#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/timeline.h"
#include "tests/unit/temp_content.h"

using namespace engine;

namespace {

// The gtest ASSERT macros return from a void function and can't be used here, so a name that isn't
// found is recorded as a failure and null still goes back to the caller.
Node* find(const RefPtr<Node>& root, const char* name) {
  Node* n = root->findByName(name);
  EXPECT_NE(n, nullptr) << name;
  return n;
}

TEST(NodeFile, BuildsTheTreeWithItsFieldsAndDefaults) {
  TempContent content;
  content.write("particles/pop.plist",
                "<plist><dict><key>speed</key><real>3</real></dict></plist>");
  // The fields differ in form on purpose: shelf has a scale pair and cup a single number for both
  // axes, btn0 gives a size and colour of its own, and part1 is hidden. Shelf is listed second,
  // but its z of -1 has to bring it to the front of the children.
  content.write("room.csb", R"({ "root": { "name": "root", "size": [640, 960], "children": [
      { "name": "btn0", "type": "sprite", "image": "room/btn0.png", "position": [60, 700],
        "size": [90, 90], "color": "#f4a3c0", "label": "duster" },
      { "name": "shelf", "scale": [2, 0.5], "rotation": 30, "opacity": 128, "z": -1,
        "globalZ": 2.5, "tag": 7, "anchor": [1, 0], "children": [ { "name": "cup", "scale": 3 } ] },
      { "name": "part1", "type": "particle", "file": "particles/pop.plist", "visible": false,
        "position": [5, 6] } ] } })");
  RefPtr<Node> root = loadNode("room.csb");
  ASSERT_TRUE(root);
  EXPECT_TRUE(content.lines.empty());
  EXPECT_EQ(root->name(), "root");
  EXPECT_EQ(root->contentSize(), (Size{640, 960}));

  auto* btn = dynamic_cast<Sprite*>(find(root, "btn0"));
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->texturePath(), "room/btn0.png");
  EXPECT_EQ(btn->position(), (Vec2{60, 700}));
  EXPECT_EQ(btn->contentSize(), (Size{90, 90}));
  // The file gives btn0 no anchor: a sprite defaults to its middle, whereas the plain node cup
  // further down defaults to its corner.
  EXPECT_EQ(btn->anchor(), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(btn->greyboxColor(), 0xf4a3c0u);
  EXPECT_EQ(btn->greyboxLabel(), "duster");

  Node* shelf = find(root, "shelf");
  // A node without a type is built as a plain Node.
  EXPECT_EQ(dynamic_cast<Sprite*>(shelf), nullptr);
  EXPECT_EQ(shelf->scaleX(), 2);
  EXPECT_EQ(shelf->scaleY(), 0.5f);
  EXPECT_EQ(shelf->rotation(), 30);
  EXPECT_EQ(shelf->opacity(), 128);
  EXPECT_EQ(shelf->localZOrder(), -1);
  EXPECT_EQ(shelf->globalZOrder(), 2.5f);
  EXPECT_EQ(shelf->tag(), 7);
  EXPECT_EQ(shelf->anchor(), (Vec2{1, 0}));
  EXPECT_EQ(root->children().front().get(), shelf) << "a lower z sorts first";
  Node* cup = find(root, "cup");
  EXPECT_EQ(cup->parent(), shelf);
  EXPECT_EQ(cup->scaleX(), 3);
  EXPECT_EQ(cup->scaleY(), 3);
  // The file sets just a name and a scale on cup, so its anchor, visibility and opacity show the
  // defaults. Nothing comes from its parent, which has anchor (1, 0) and opacity 128.
  EXPECT_EQ(cup->anchor(), (Vec2{0, 0}));
  EXPECT_TRUE(cup->isVisible());
  EXPECT_EQ(cup->opacity(), 255);

  auto* particle = dynamic_cast<ParticleSystem*>(find(root, "part1"));
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->config().speed, 3);
  EXPECT_FALSE(particle->isVisible());
  EXPECT_EQ(particle->position(), (Vec2{5, 6}));
  EXPECT_TRUE(particle->children().empty()) << "a particle's file is not a node file";
}

TEST(NodeFile, SpriteSizeComesFromTheFileOrTheGreybox) {
  TempContent content;
  // The picture is not written to the content folder, so it can't supply a size: the first sprite
  // must use the file's figures and the second the greybox size.
  content.write("s.csb", R"({ "root": { "children": [
      { "name": "sized", "type": "sprite", "image": "missing.png", "size": [30, 40] },
      { "name": "unsized", "type": "sprite", "image": "missing.png" } ] } })");
  RefPtr<Node> root = loadNode("s.csb");
  ASSERT_TRUE(root);
  EXPECT_EQ(find(root, "sized")->contentSize(), (Size{30, 40}));
  EXPECT_EQ(find(root, "unsized")->contentSize(), Sprite::kGreyboxSize);
}

TEST(NodeFile, RootIsNamedAfterTheFileStemUnlessItNamesItself) {
  struct Case {
    const char* file;
    const char* text;
    const char* name;
  } cases[] = {
      {"levelUp.csb", R"({ "root": {} })", "levelUp"},
      {"popups/levelUp.csb", R"({ "root": { "size": [1, 1] } })", "levelUp"},
      {"levelUp.csb", R"({ "root": { "name": "main" } })", "main"},
  };
  for (const Case& c : cases) {
    // The first and third cases share a file name, so each case gets its own content folder.
    TempContent content;
    content.write(c.file, c.text);
    RefPtr<Node> root = loadNode(c.file);
    ASSERT_TRUE(root) << c.file << " " << c.text;
    EXPECT_EQ(root->name(), c.name) << c.file << " " << c.text;
  }
}

TEST(NodeFile, EmbeddedFileFillsTheNodeAndItsOwnFieldsWin) {
  TempContent content;
  // The embedded root carries a name, position and scale that must not reach the embedding node,
  // next to a size and children that must.
  content.write("girl.csb", R"({ "root": { "name": "girlRoot", "size": [200, 300],
      "position": [1, 1], "scale": 4, "children": [ { "name": "head" }, { "name": "arm" } ] } })");
  content.write("room.csb", R"({ "root": { "children": [
      { "name": "Girl", "file": "girl.csb", "position": [320, 480],
        "children": [ { "name": "hat" } ] },
      { "name": "Sized", "file": "girl.csb", "size": [10, 20] } ] } })");
  RefPtr<Node> root = loadNode("room.csb");
  ASSERT_TRUE(root);
  Node* girl = find(root, "Girl");
  EXPECT_EQ(girl->position(), (Vec2{320, 480}));
  EXPECT_EQ(girl->scaleX(), 1) << "only the embedded root's size and children carry over";
  EXPECT_EQ(girl->contentSize(), (Size{200, 300}));
  // The embedded children come first and the node's own are added after them, which makes hat the
  // third.
  ASSERT_EQ(girl->children().size(), 3u);
  EXPECT_EQ(girl->children()[0]->name(), "head");
  EXPECT_EQ(girl->children()[1]->name(), "arm");
  EXPECT_EQ(girl->children()[2]->name(), "hat");
  EXPECT_EQ(root->findByName("girlRoot"), nullptr);
  Node* sized = find(root, "Sized");
  EXPECT_EQ(sized->contentSize(), (Size{10, 20}));
  // Girl has three children by now because hat was added to it. Sized must still have two, which
  // would fail if both nodes shared one set of children.
  EXPECT_EQ(sized->children().size(), 2u) << "each embedding builds its own copy";
}

TEST(NodeFile, EmbeddingLoopStopsWithOneLogLine) {
  TempContent content;
  content.write("a.csb", R"({ "root": { "children": [ { "name": "B", "file": "b.csb" } ] } })");
  content.write("b.csb", R"({ "root": { "children": [ { "name": "A", "file": "a.csb" } ] } })");
  // Loading a.csb builds B from b.csb, whose node A asks for a.csb again. The loop is caught at
  // that point: A is kept without children, and the load as a whole still succeeds.
  RefPtr<Node> root = loadNode("a.csb");
  ASSERT_TRUE(root);
  Node* b = find(root, "B");
  ASSERT_EQ(b->children().size(), 1u);
  Node* a = b->children()[0].get();
  EXPECT_EQ(a->name(), "A");
  EXPECT_TRUE(a->children().empty());
  ASSERT_EQ(content.lines.size(), 1u);
  EXPECT_NE(content.lines[0].find("a.csb > b.csb > a.csb"), std::string::npos) << content.lines[0];
}

TEST(NodeFile, EmbeddingDeeperThanSixteenFilesStops) {
  TempContent content;
  for (int i = 0; i < 20; ++i) {
    // File number i embeds file i + 1, so f0 to f19 form a chain longer than the limit. The last
    // one names f20.csb, which isn't written; loading stops well before it.
    content.write("f" + std::to_string(i) + ".csb",
                  R"({ "root": { "children": [ { "name": "n", "file": "f)" + std::to_string(i + 1) +
                      R"(.csb" } ] } })");
  }
  RefPtr<Node> root = loadNode("f0.csb");
  ASSERT_TRUE(root);
  // Counts the nodes on the chain, starting with the root. The root comes from f0 and the nodes
  // below it are filled by f1 to f15, which makes 16; the node in f15 that asks for f16 stays
  // empty and is the 17th.
  int files = 1;
  for (Node* n = root.get(); !n->children().empty(); n = n->children()[0].get())
    ++files;
  EXPECT_EQ(files, 17) << "sixteen files, plus the node left empty in the last";
  ASSERT_EQ(content.lines.size(), 1u);
  EXPECT_NE(content.lines[0].find("f15.csb"), std::string::npos) << content.lines[0];
  EXPECT_NE(content.lines[0].find("f16.csb"), std::string::npos) << content.lines[0];
}

TEST(NodeFile, BadFilesBuildNothingAndLogOneLine) {
  // The strings in mentions must all occur in the one log line. A fault inside a node is reported
  // with the node's name and the field. When the name itself is absent or of the wrong type, the
  // line gives the child's index instead, such as child 0. A duplicate key counts as malformed,
  // and values of the right type are refused too when out of range, such as opacity 300, or not
  // whole, such as z 1.5.
  struct Case {
    const char* text;  // null: the file does not exist
    std::vector<std::string> mentions;
  } cases[] = {
      {nullptr, {"not found"}},
      {R"({ "root": { )", {"malformed", "line 1"}},
      {R"({ "root": {}, "root": {} })", {"malformed"}},
      {R"([1, 2])", {"not an object"}},
      {R"({ "root": 3 })", {"\"root\"", "not an object"}},
      {R"({ "fps": 30 })", {"\"root\""}},
      {R"({ "root": { "children": [ { "name": "n", "position": "abc" } ] } })",
       {"node \"n\"", "\"position\""}},
      {R"({ "root": { "children": [ { "name": "n", "size": [1] } ] } })",
       {"node \"n\"", "\"size\""}},
      {R"({ "root": { "name": "top", "children": 5 } })", {"node \"top\"", "\"children\""}},
      {R"({ "root": { "children": [ { "name": "n", "opacity": "x" } ] } })",
       {"node \"n\"", "\"opacity\""}},
      {R"({ "root": { "children": [ { "name": "n", "opacity": 300 } ] } })",
       {"node \"n\"", "\"opacity\""}},
      {R"({ "root": { "children": [ { "name": "n", "z": 1.5 } ] } })", {"node \"n\"", "\"z\""}},
      {R"({ "root": { "children": [ { "name": "n", "color": "#12" } ] } })",
       {"node \"n\"", "\"color\""}},
      {R"({ "root": { "children": [ { "name": "n", "type": "button" } ] } })",
       {"node \"n\"", "\"type\""}},
      {R"({ "root": { "children": [ { "name": 4 } ] } })", {"child 0", "\"name\""}},
      {R"({ "root": { "children": [ {"name": "a"}, 7 ] } })", {"child 1", "not an object"}},
      {R"({ "root": { "children": [ { "position": [1, 2] } ] } })", {"child 0", "no name"}},
      {R"({ "root": { "children": [ { "name": "g", "children": [ { "name": "d", "visible": 1 } ]
        } ] } })",
       {"node \"d\"", "\"visible\""}},
  };
  for (const Case& c : cases) {
    TempContent content;
    // A null text leaves the file unwritten, which is how the not found case comes about.
    if (c.text) content.write("bad.csb", c.text);
    EXPECT_FALSE(loadNode("bad.csb")) << (c.text ? c.text : "(missing)");
    ASSERT_EQ(content.lines.size(), 1u) << (c.text ? c.text : "(missing)");
    const std::string& line = content.lines[0];
    EXPECT_NE(line.find("bad.csb"), std::string::npos) << line;
    for (const std::string& m : c.mentions)
      EXPECT_NE(line.find(m), std::string::npos) << line << "\n  should mention " << m;
  }
}

TEST(NodeFile, BadEmbeddedFileFailsTheWholeTreeNamingBothFiles) {
  struct Case {
    const char* inner;  // null: the embedded file does not exist
    std::vector<std::string> mentions;
  } cases[] = {
      {nullptr, {"inner.csb", "not found", "outer.csb", "node \"Girl\""}},
      {R"({ "root": { "size": "big" } })", {"inner.csb", "\"size\""}},
      {R"({ "root": { "children": [ { "name": "x", "rotation": [] } ] } })",
       {"inner.csb", "node \"x\"", "\"rotation\""}},
  };
  for (const Case& c : cases) {
    TempContent content;
    content.write("outer.csb",
                  R"({ "root": { "children": [ { "name": "Girl", "file": "inner.csb" } ] } })");
    if (c.inner) content.write("inner.csb", c.inner);
    // Unlike a loop or too deep a chain, an embedded file that can't be read leaves no empty node
    // behind: the outer load fails as well.
    EXPECT_FALSE(loadNode("outer.csb"));
    ASSERT_EQ(content.lines.size(), 1u);
    for (const std::string& m : c.mentions)
      EXPECT_NE(content.lines[0].find(m), std::string::npos)
          << content.lines[0] << "\n  should mention " << m;
  }
}

TEST(NodeFile, ABrokenFileIsReportedOncePerRunHoweverOftenItIsRead) {
  TempContent content;
  content.write("girl.csb", R"({ "root": { "name": "girl", )");  // cut short
  content.write("menu.csb",
                R"({ "root": { "children": [ { "name": "g", "file": "girl.csb" } ] } })");
  content.write("hub.csb",
                R"({ "root": { "children": [ { "name": "h", "file": "girl.csb" } ] } })");
  // Every screen entry loads its file and its timeline again; two screens embed the same file.
  for (int entry = 0; entry < 2; ++entry) {
    EXPECT_FALSE(loadNode("menu.csb"));
    EXPECT_FALSE(loadNode("hub.csb"));
    EXPECT_FALSE(loadNode("girl.csb"));
    // The timeline loader shares the record of reported files with loadNode, so reading the same
    // broken file through it adds no line.
    EXPECT_FALSE(loadTimeline("girl.csb"));
  }
  // Two rounds of four loads give eight failures but one line. The menu and the hub fail through
  // the file they embed and add no line under their own names.
  ASSERT_EQ(content.lines.size(), 1u);
  EXPECT_NE(content.lines[0].find("girl.csb"), std::string::npos) << content.lines[0];

  EXPECT_FALSE(loadNode("gone.csb"));
  EXPECT_FALSE(loadTimeline("gone.csb"));
  EXPECT_FALSE(loadNode("gone.csb"));
  // The limit is per file and not per run: a second faulty file gets its own line, and repeated
  // loads of it add nothing.
  ASSERT_EQ(content.lines.size(), 2u);
  EXPECT_NE(content.lines[1].find("gone.csb"), std::string::npos) << content.lines[1];
}

}  // namespace
