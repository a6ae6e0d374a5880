#include <gtest/gtest.h>

#include "engine/layer.h"
#include "engine/sprite.h"
#include "engine_fixture.h"
#include "game/scenes/levels/Tools.h"

using namespace engine;

namespace {

class ToolsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    Director::instance().runWithScene(scene.get());
    frames(1);
  }
  Sprite* sprite(Node* parent, Vec2 at, Size size) {
    RefPtr<Sprite> s = Sprite::create();
    s->setContentSize(size);
    s->setPosition(at);
    parent->addChild(s);
    return s.get();
  }
  RefPtr<Scene> scene;
  RefPtr<Layer> layer;
};

TEST_F(ToolsTest, RubbingLowersEverySpotUnderTheToolByOneStep) {
  Sprite* a = sprite(layer.get(), {100, 100}, {50, 50});
  Sprite* b = sprite(layer.get(), {130, 100}, {50, 50});
  Sprite* far = sprite(layer.get(), {400, 400}, {50, 50});
  Sprite* tool = sprite(layer.get(), {115, 100}, {20, 20});
  RubSpots spots({a, b, far});
  EXPECT_EQ(spots.rub(tool), 2);  // a move over two spots rubs both
  EXPECT_EQ(a->opacity(), 254);
  EXPECT_EQ(b->opacity(), 254);
  EXPECT_EQ(far->opacity(), 255);
  tool->setPosition(300, 300);
  EXPECT_EQ(spots.rub(tool), 0);
  EXPECT_EQ(spots.moves, 1);
  a->setOpacity(0);
  tool->setPosition(100, 100);
  EXPECT_EQ(spots.rub(tool), 1);  // a clean spot is not rubbed below nothing
  EXPECT_EQ(a->opacity(), 0);
  EXPECT_FALSE(spots.allBelow(15));
  b->setOpacity(14);
  far->setOpacity(3);
  EXPECT_TRUE(spots.allBelow(15));
}

TEST_F(ToolsTest, SpotsAndToolsOfDifferentParentsMeetInWorldSpace) {
  RefPtr<Node> panel = Node::create();
  panel->setPosition(200, 0);
  panel->setScale(2);
  layer->addChild(panel);
  Sprite* spot = sprite(panel.get(), {50, 50}, {20, 20});  // world (100..140) + 200 offset
  Sprite* tool = sprite(layer.get(), {300, 100}, {10, 10});
  EXPECT_TRUE(overlaps(tool, spot));
  tool->setPosition(250, 100);
  EXPECT_FALSE(overlaps(tool, spot));
}

TEST_F(ToolsTest, ADraggedToolFollowsTheFingerAndGoesHome) {
  RefPtr<Node> panel = Node::create();
  panel->setPosition(100, 0);
  layer->addChild(panel);
  Sprite* tool = sprite(panel.get(), {20, 30}, {10, 10});
  DragTool drag;
  drag.pickUp(tool);
  drag.follow({300, 400});
  EXPECT_EQ(tool->position(), (Vec2{200, 400}));  // in the panel's space
  drag.returnHome(0.2f);
  EXPECT_FALSE(drag.carrying());
  frames(7);
  EXPECT_EQ(tool->position(), (Vec2{20, 30}));
}

}  // namespace
