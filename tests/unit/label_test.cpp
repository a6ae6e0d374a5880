// Labels: text nodes from node files, drawn centred in their box at the output's resolution.
#include "engine/label.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/nodefile.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "tests/unit/temp_content.h"

using namespace engine;

namespace {

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

// Where the output holds pixels of the label's colour (anything but the black clear).
Ink inkOf(Renderer& r) {
  int w = r.outputWidth(), h = r.outputHeight();
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  Ink ink;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((px[static_cast<size_t>(y) * w + x] & 0xffffff) == 0) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

}  // namespace

TEST(LabelTest, ANodeFilesLabelIsDrawnCentredInItsBoxAndSharpAtAnyScale) {
  TempContent content;
  content.write("panel.csb", R"({"root": {"name": "panel", "children": [
      {"name": "question", "type": "label", "text": "Leave?", "fontSize": 40,
       "color": "#ffcc00", "size": [300, 100], "position": [320, 480]}]}})");
  RefPtr<Node> panel = loadNode("panel.csb");
  ASSERT_TRUE(panel);
  auto* label = dynamic_cast<Label*>(panel->childByName("question"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Leave?");
  EXPECT_EQ(label->fontSize(), 40);
  EXPECT_EQ(label->color(), 0xffcc00u);

  RefPtr<Scene> scene = Scene::create();
  scene->addChild(panel);
  Ink at[2];
  for (int k : {1, 2}) {
    auto r = Renderer::createSoftware(640 * k, 960 * k);
    r->draw(scene.get(), 0);
    Ink ink = inkOf(*r);
    ASSERT_TRUE(ink.any());
    // Inside the 300 x 100 box centred on (320, 480), and centred in it.
    EXPECT_GE(ink.left, 170 * k);
    EXPECT_LE(ink.right, 470 * k);
    EXPECT_GE(ink.top, 430 * k);
    EXPECT_LE(ink.bottom, 530 * k);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 320 * k, 4 * k);
    at[k - 1] = ink;
  }
  // Painted at twice the pixels, not stretched: twice as wide and tall, give or take a pixel.
  EXPECT_NEAR(at[1].right - at[1].left, 2 * (at[0].right - at[0].left), 4);
  EXPECT_NEAR(at[1].bottom - at[1].top, 2 * (at[0].bottom - at[0].top), 4);
  EXPECT_TRUE(content.lines.empty());
}

TEST(LabelTest, AWrongFieldIsRefusedLikeAnyOther) {
  TempContent content;
  content.write("bad.csb", R"({"root": {"name": "bad", "children": [
      {"name": "x", "type": "label", "text": 12}]}})");
  loadNode("bad.csb");
  ASSERT_FALSE(content.lines.empty());
  EXPECT_NE(content.lines[0].find("text"), std::string::npos) << content.lines[0];
}
