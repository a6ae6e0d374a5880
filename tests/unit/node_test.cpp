/*
 * Checks how engine nodes place, order and name themselves. The transform tests set position,
 * anchor, scale and rotation on small trees, then compare bounding boxes and both space
 * conversions with figures that can be worked out by hand, within 0.001. The remaining tests look
 * at the order a parent keeps its children in, the two lookups by name, and the name, label and
 * colour a sprite takes from its picture path.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/actions.h"
#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

using namespace engine;

namespace {

// A raw pointer becomes an owner only where it is written out: no call that takes a RefPtr, such
// as addChild or runAction, adopts one by accident.
static_assert(!std::is_convertible_v<Node*, RefPtr<Node>>);
static_assert(!std::is_convertible_v<Action*, RefPtr<Action>>);
static_assert(std::is_constructible_v<RefPtr<Node>, Node*>);
// Derived to base stays implicit, so a RefPtr to a Sprite can go straight to addChild, as the
// layer test below does.
static_assert(std::is_convertible_v<RefPtr<Sprite>, RefPtr<Node>>);

void expectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.origin.x, x, 1e-3);
  EXPECT_NEAR(r.origin.y, y, 1e-3);
  EXPECT_NEAR(r.size.width, w, 1e-3);
  EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST(Node, BoundingBoxFollowsAnchorScaleAndRotation) {
  RefPtr<Node> n = Node::create();
  n->setContentSize({100, 50});
  n->setPosition(200, 300);
  expectRect(n->boundingBox(), 200, 300, 100, 50);  // plain nodes anchor at their corner
  n->setAnchor({0.5f, 0.5f});
  expectRect(n->boundingBox(), 150, 275, 100, 50);
  n->setScale(2, 0.5f);
  // The anchor point stays on the position while the box scales around it: 100x50 becomes 200x25,
  // so the left edge is 200 - 100 = 100 and the bottom is 300 - 12.5 = 287.5.
  expectRect(n->boundingBox(), 100, 287.5f, 200, 25);
  n->setScale(1);
  n->setRotation(90);
  // A quarter turn swaps the sides to 50x100, still centred on (200, 300): 200 - 25 = 175 and 300
  // - 50 = 250.
  expectRect(n->boundingBox(), 175, 250, 50, 100);
}

TEST(Node, SpaceConversionRoundTripsThroughNestedTransforms) {
  RefPtr<Node> outer = Node::create();
  RefPtr<Node> inner = Node::create();
  outer->addChild(inner);
  outer->setPosition(100, 100);
  outer->setRotation(30);
  outer->setScale(2);
  inner->setPosition(10, 20);
  inner->setContentSize({40, 40});
  inner->setAnchor({0.5f, 0.5f});
  Vec2 local{3, 7};
  // Going out and back shows that the two conversions are inverses of each other, but both could
  // share an error; the centre check below fixes the outward direction by itself.
  Vec2 back = inner->toNodeSpace(inner->toWorldSpace(local));
  EXPECT_NEAR(back.x, 3, 1e-3);
  EXPECT_NEAR(back.y, 7, 1e-3);
  // The inner node's centre sits at its position, mapped through the outer node.
  Vec2 centre = inner->toWorldSpace({20, 20});
  Vec2 expected = outer->toWorldSpace({10, 20});
  EXPECT_NEAR(centre.x, expected.x, 1e-3);
  EXPECT_NEAR(centre.y, expected.y, 1e-3);
}

TEST(Node, LayerSquashedInYWithBottomLeftAnchor) {
  RefPtr<Layer> layer = Layer::create();
  RefPtr<Sprite> child = Sprite::create();
  child->setContentSize({100, 100});
  child->setPosition(320, 900);
  layer->addChild(child);
  layer->setAnchor({0, 0});
  layer->setScaleY(0.921875f);
  Vec2 world = child->toWorldSpace({50, 50});
  EXPECT_NEAR(world.x, 320, 1e-3);
  EXPECT_NEAR(world.y, 900 * 0.921875f, 1e-3);
  // The top of the design area moves down by the banner's share; the bottom stays put.
  EXPECT_NEAR(layer->toWorldSpace({0, 960}).y, 885, 1e-3);
  EXPECT_NEAR(layer->toWorldSpace({0, 0}).y, 0, 1e-3);
  Vec2 local = layer->toNodeSpace({320, 885});
  EXPECT_NEAR(local.y, 960, 1e-3);
  // The child's anchor is its middle, so its unscaled corner is (320 - 50, 900 - 50) = (270, 850).
  // The layer then scales y and height but not x or width.
  expectRect(child->worldBoundingBox(), 270, 850 * 0.921875f, 100, 100 * 0.921875f);
}

TEST(Node, ChildrenStayInDrawOrderAndAreFoundByName) {
  RefPtr<Node> root = Node::create();
  RefPtr<Node> a = Node::create(), b = Node::create(), c = Node::create(), deep = Node::create();
  root->addChild(a, 5, "a");
  root->addChild(b, -1, "b");
  root->addChild(c, 5, "c");
  a->addChild(deep, 0, "c");
  ASSERT_EQ(root->children().size(), 3u);
  EXPECT_EQ(root->children()[0]->name(), "b");
  EXPECT_EQ(root->children()[1]->name(), "a");  // equal z keeps the order of arrival
  EXPECT_EQ(root->children()[2]->name(), "c");
  // A depth-first walk would return deep, because its parent a sorts before c.
  EXPECT_EQ(root->findByName("c"), c.get());  // the shallowest wins
  EXPECT_EQ(a->childByName("c"), deep.get());
  // Changing z on a child already in the tree must sort the parent's list again, with no frame run
  // in between.
  b->setLocalZOrder(10);
  EXPECT_EQ(root->children()[2]->name(), "b");
  EXPECT_EQ(root->childByName("missing"), nullptr);
}

TEST(Sprite, CodeMadeSpritesAreNamedAfterTheirPictureAndGreyboxesDiffer) {
  RefPtr<Sprite> home = Sprite::create("home.png");
  RefPtr<Sprite> capture = Sprite::create("ui/capture.png");
  EXPECT_EQ(home->name(), "home");
  EXPECT_EQ(capture->greyboxLabel(), "capture");
  EXPECT_NE(home->greyboxColor(), capture->greyboxColor());
  EXPECT_EQ(home->greyboxColor(), Sprite::create("home.png")->greyboxColor());
  uint32_t before = home->greyboxColor();
  home->setTexture("soundOff.png");
  EXPECT_NE(home->greyboxColor(), before);
  // A colour set by hand replaces the one derived from the picture path.
  home->setColor(0x123456);
  EXPECT_EQ(home->greyboxColor(), 0x123456u);
}

}  // namespace
