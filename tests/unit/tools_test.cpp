/*
 * Checks the helpers that levels use for dragging a tool and for wiping dirt spots, on real nodes
 * in a running scene. The first fixture puts a layer into a scene, and its helpers make sprites
 * and effects for it; the second adds two wipe zones and a tool that can touch both. Overlaps are
 * judged in world space, and rubbing is driven by calling rub directly, once for each move of the
 * tool. The rub counter belongs to the caller and is passed in each time, so tests can set it to
 * just before a puff.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine_fixture.h"
#include "game/framework/Music.h"
#include "game/scenes/levels/Tools.h"
#include "game/scenes/levels/WipeZones.h"

using namespace engine;

namespace {

class ToolsTest : public EngineTest {
 protected:
  // The base fixture has to be set up first, before the Director is asked to run the scene.
  void SetUp() override {
    EngineTest::SetUp();
    scene = Scene::create();
    layer = Layer::create();
    scene->addChild(layer);
    Director::instance().runWithScene(scene.get());
    frames(1);
  }
  // The returned pointer is not owning. The parent holds the sprite after the local reference
  // ends, so it is valid only while the sprite stays in the tree.
  Sprite* sprite(Node* parent, Vec2 at, Size size) {
    RefPtr<Sprite> s = Sprite::create();
    s->setContentSize(size);
    s->setPosition(at);
    parent->addChild(s);
    return s.get();
  }
  // Handed out stopped and hidden, so an effect that a test later finds visible or active was
  // started by the code under test.
  ParticleSystem* effect(const char* name) {
    RefPtr<ParticleSystem> p = ParticleSystem::create(ParticleConfig{}, name);
    p->stopSystem();
    p->setVisible(false);
    layer->addChild(p);
    return p.get();
  }
  size_t effects(const std::string& file) const {
    return std::count_if(seen.begin(), seen.end(),
                         [&](auto& o) { return o.kind == "effect" && o.name == file; });
  }
  RefPtr<Scene> scene;
  RefPtr<Layer> layer;
};

TEST_F(ToolsTest, NodesOfDifferentParentsMeetInWorldSpace) {
  RefPtr<Node> panel = Node::create();
  panel->setPosition(200, 0);
  // The scale applies to children too: the spot's centre is at 200 + 2 * 50 = 300, and its 20
  // points cover 40 in the world.
  panel->setScale(2);
  layer->addChild(panel);
  Sprite* spot = sprite(panel.get(), {50, 50}, {20, 20});  // world x 280..320, y 80..120
  Sprite* tool = sprite(layer.get(), {300, 100}, {10, 10});
  EXPECT_TRUE(overlaps(tool, spot));
  tool->setPosition(250, 100);  // over the spot's place in the panel's own space only
  EXPECT_FALSE(overlaps(tool, spot));
  EXPECT_FALSE(overlaps(tool, nullptr));
  EXPECT_FALSE(overlaps(nullptr, spot));
}

TEST_F(ToolsTest, ADraggedToolFollowsTheFingerInItsParentsSpaceAndGoesHome) {
  RefPtr<Node> panel = Node::create();
  panel->setPosition(100, 0);
  layer->addChild(panel);
  Sprite* tool = sprite(panel.get(), {20, 30}, {10, 10});
  DragTool drag;
  drag.follow({300, 400});  // nothing carried: nothing moves
  EXPECT_EQ(tool->position(), (Vec2{20, 30}));
  drag.pickUp(tool);
  EXPECT_TRUE(drag.carrying());
  drag.follow({300, 400});
  // The finger is given in world space. The panel stands at x 100, so the tool's own position
  // becomes 300 - 100 = 200.
  EXPECT_EQ(tool->position(), (Vec2{200, 400}));
  drag.returnHome(0.2f);  // a glide: still on its way after the first frame
  // The tool counts as put down as soon as the glide begins, not when it arrives.
  EXPECT_FALSE(drag.carrying());
  frames(2);
  EXPECT_NE(tool->position(), (Vec2{20, 30}));
  EXPECT_NE(tool->position(), (Vec2{200, 400}));
  frames(6);
  EXPECT_EQ(tool->position(), (Vec2{20, 30}));
  // Home set by the level (a rest place), at once; a drop lets go where it is.
  drag.pickUp(tool);
  // Must come after pickUp, which records the tool's current place as its home; set earlier, this
  // value would be overwritten.
  drag.home = {5, 5};
  drag.follow({150, 50});
  drag.returnHome(0);
  EXPECT_EQ(tool->position(), (Vec2{5, 5}));
  drag.pickUp(tool);
  drag.follow({150, 50});
  drag.drop();
  drag.follow({300, 300});
  EXPECT_FALSE(drag.carrying());
  EXPECT_EQ(tool->position(), (Vec2{50, 50}));
}

// Two zones side by side, each with a dirt spot elsewhere, its effects and a hint marker.
class WipeZonesTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (int k = 0; k < 2; ++k) {
      WipeZone z;
      // The zones leave a gap of 20 points between them, which the tool, 30 wide, can bridge. Each
      // spot lies 200 points above its zone, so a test can tell whether rubbing goes by the zone
      // or by the spot.
      z.zone = sprite(layer.get(), {100.0f + 60 * k, 100}, {40, 40});  // x 80..120, 140..180
      z.spot = sprite(layer.get(), {100.0f + 60 * k, 300}, {40, 40});
      z.rubbing = effect("rubbing");
      z.clean = effect("clean");
      z.marker = sprite(layer.get(), {0, 0}, {1, 1});
      zones.zones.push_back(z);
    }
    tool = sprite(layer.get(), {130, 100}, {30, 30});  // x 115..145: over both zones
  }
  // Refers into the vector, so the reference is no longer valid once a zone is added. Call this
  // again instead of keeping the result.
  WipeZone& zone(int k) { return zones.zones[k]; }
  WipeZones zones;
  Sprite* tool = nullptr;
  Music sound;
  int counter = 0;
};

TEST_F(WipeZonesTest, AMoveRubsEveryZoneUnderTheToolByOneStepAndCountsEach) {
  // The result is the number of zones rubbed in this move, and the counter grows by the same
  // number: 2, then 1, then 0 make the 3 checked at the end.
  EXPECT_EQ(zones.rub(tool, counter, sound), 2);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(zone(0).spot->opacity(), 254);
  EXPECT_EQ(zone(1).spot->opacity(), 254);
  EXPECT_TRUE(zone(0).rubbing->isVisible());
  tool->setPosition(170, 100);  // x 155..185: the second zone only
  EXPECT_EQ(zones.rub(tool, counter, sound), 1);
  EXPECT_EQ(zone(0).spot->opacity(), 254);
  EXPECT_EQ(zone(1).spot->opacity(), 253);
  tool->setPosition(100, 300);  // over a spot, not a zone: nothing
  EXPECT_EQ(zones.rub(tool, counter, sound), 0);
  EXPECT_EQ(zone(0).spot->opacity(), 254);
  EXPECT_EQ(counter, 3);
}

TEST_F(WipeZonesTest, AFaintSpotIsWipedAtOnceWithItsBurstAndItsMarkerGoesOut) {
  tool->setPosition(100, 100);  // the first zone only
  // From 11 the first rub takes one step to 10. The second goes straight to 0 instead of 9, and
  // only then do the burst and the marker change.
  zone(0).spot->setOpacity(11);
  zones.rub(tool, counter, sound);
  EXPECT_EQ(zone(0).spot->opacity(), 10);
  EXPECT_FALSE(zone(0).clean->isVisible());
  zones.rub(tool, counter, sound);
  EXPECT_EQ(zone(0).spot->opacity(), 0);
  EXPECT_TRUE(zone(0).clean->isVisible());
  EXPECT_TRUE(zone(0).clean->isActive());
  EXPECT_EQ(zone(0).marker->opacity(), 0);
  EXPECT_EQ(zone(1).marker->opacity(), 255);
  // Stopped by hand, so a second burst would show up as the effect being active again.
  zone(0).clean->stopSystem();
  zones.rub(tool, counter, sound);  // clean stays clean, with no second burst
  EXPECT_EQ(zone(0).spot->opacity(), 0);
  EXPECT_FALSE(zone(0).clean->isActive());
}

TEST_F(WipeZonesTest, EveryThirtiethRubPuffsWithTheSetsSound) {
  tool->setPosition(100, 100);
  // Only one zone is under the tool, so each rub adds 1 and the puff is due exactly when the
  // counter reaches a multiple of 30.
  counter = 28;
  zones.rub(tool, counter, sound);  // 29
  EXPECT_FALSE(zone(0).rubbing->isActive());
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 0u);
  zones.rub(tool, counter, sound);  // 30
  EXPECT_TRUE(zone(0).rubbing->isActive());
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 1u);
  zones.rubSound = "sounds/spa/shower.mp3";
  counter = 59;
  zones.rub(tool, counter, sound);  // 60
  EXPECT_EQ(effects("sounds/spa/shower.mp3"), 1u);
  EXPECT_EQ(effects("sounds/spa/rubbing_soap.mp3"), 1u);
}

TEST_F(WipeZonesTest, ANodeShownWhileRubbingShowsOnlyOverAZone) {
  Sprite* mist = sprite(layer.get(), {0, 0}, {5, 5});
  mist->setVisible(false);
  zones.shownWhileRubbing = mist;
  // Far from both zones, so the rub hits nothing and the mist must stay hidden.
  tool->setPosition(400, 400);
  zones.rub(tool, counter, sound);
  EXPECT_FALSE(mist->isVisible());
  tool->setPosition(100, 100);
  zones.rub(tool, counter, sound);
  EXPECT_TRUE(mist->isVisible());
}

TEST_F(WipeZonesTest, CleanMeansEverySpotBelowTheThresholdAndClearingWipesThemAll) {
  zone(0).spot->setOpacity(14);
  zone(1).spot->setOpacity(15);
  // The limit itself does not count as below: 14 passes but 15 does not. Further down, 14 and 3
  // pass for 15, while 14 fails for 10.
  EXPECT_FALSE(zones.allBelow(15));
  zone(1).spot->setOpacity(3);
  EXPECT_TRUE(zones.allBelow(15));
  EXPECT_FALSE(zones.allBelow(10));
  zones.zones.push_back({});  // a zone without a spot never holds the step back
  EXPECT_TRUE(zones.allBelow(15));
  // The zone without a spot is still in the list, so clearing has to skip it.
  zones.clearSpots();
  EXPECT_EQ(zone(0).spot->opacity(), 0);
  EXPECT_EQ(zone(1).spot->opacity(), 0);
}

}  // namespace
