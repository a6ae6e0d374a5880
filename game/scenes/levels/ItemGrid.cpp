/*
 * Creates the thumbnails of every category up front as hidden sprites, then turns pages and
 * switches categories only by changing visibility. build comes first, since the other methods read
 * the setup and the level it stores. A touch is judged against currentCategory and visible
 * thumbnails alone; selectTab changes the category without redrawing, so the new thumbnails appear
 * with the next gridFun. A pick carries the picture path and the target, which flyIn can take to
 * move the picture across the level.
 */
#include "game/scenes/levels/ItemGrid.h"

#include "engine/actions.h"
#include "engine/ease.h"
#include "engine/random.h"
#include "game/framework/HitTest.h"
#include "game/framework/loadAd.h"
#include "game/scenes/levels/LevelParticles.h"

void ItemGrid::build(loadAd& level, const Setup& s) {
  level_ = &level;
  setup = s;
  // Without a grid node the thumbnail table stays empty on a first build, and the drawing and hit
  // tests below return early instead of failing.
  if (!s.grid) return;
  up = s.grid->childByName(s.upName);
  down = s.grid->childByName(s.downName);
  if (s.shakeArrows) {
    level.shakeNode(up, 4, 0, 0.35f);
    level.shakeNode(down, 4, 0, 0.35f);
  }
  applied.assign(s.categoryCount, false);
  thumbnails.assign(s.categoryCount, {});
  for (int c = 0; c < s.categoryCount; ++c) {
    for (int n = 0; n < s.pageCount * s.slotsPerPage; ++n) {
      auto thumb = engine::Sprite::create(thumbnail(c, n));
      thumb->setName(std::to_string(n));
      // The tag is the item's index across all pages of its category; pickAt reads it back to find
      // the full-size picture.
      thumb->setTag(n);
      // Slots repeat on every page: with 6 slots, items 2, 8 and 14 all sit at position 2, on
      // pages 0, 1 and 2. slotPositions must hold at least slotsPerPage entries.
      thumb->setPosition(s.slotPositions[n % s.slotsPerPage]);
      thumb->setVisible(false);
      s.grid->addChild(thumb, 3);
      thumbnails[c].push_back(thumb.get());
    }
  }
}

std::string ItemGrid::pickVoice(int modulo) {
  return "sounds/dressingF/" + std::to_string(engine::random() % modulo) + ".mp3";
}

ItemGrid::Pick ItemGrid::pickAt(engine::Vec2 world, int voices) {
  Pick pick;
  pick.thumbnail = thumbnailAt(world);
  if (!pick.thumbnail) return pick;
  // A miss has already returned, so it stays silent. Requiring voices above 0 also keeps pickVoice
  // from dividing by zero.
  if (voices > 0 && level_) level_->playEffect(pickVoice(voices));
  pick.category = currentCategory;
  pick.item = pick.thumbnail->tag();
  pick.picture = picture(pick.category, pick.item);
  // A category without an entry in targets leaves the target null, and flyIn does nothing with a
  // null target.
  if (pick.category < static_cast<int>(setup.targets.size()))
    pick.target = setup.targets[pick.category];
  return pick;
}

std::string ItemGrid::arrivalVoice() {
  return "sounds/dressing/" + std::to_string(engine::random() % 17) + ".mp3";
}

std::string ItemGrid::picture(int category, int item) const {
  return setup.folderPrefix + std::to_string(category) + "/" + std::to_string(item) + ".png";
}

std::string ItemGrid::thumbnail(int category, int item) const {
  return setup.folderPrefix + std::to_string(category) + "/small/" + std::to_string(item) + ".png";
}

void ItemGrid::gridFun() {
  // Hides all categories, not just the one being left, so no caller has to remember which was
  // shown before.
  for (auto& category : thumbnails) {
    for (engine::Sprite* t : category)
      t->setVisible(false);
  }
  if (currentCategory < 0 || currentCategory >= static_cast<int>(thumbnails.size())) return;
  auto& shown = thumbnails[currentCategory];
  for (int s = 0; s < setup.slotsPerPage; ++s) {
    // On page 2 with 6 slots, slot 3 is item 2 * 6 + 3 = 15. The bound check leaves slots past the
    // end of the list blank.
    size_t n = static_cast<size_t>(currentPage * setup.slotsPerPage + s);
    if (n < shown.size()) shown[n]->setVisible(true);
  }
}

// A tab's box lives in its parent's space: the touch goes there too, so a scene squeezed for the
// banner still hits the tab the finger is on.
int ItemGrid::tabAt(engine::Vec2 world) const {
  for (size_t i = 0; i < setup.tabs.size(); ++i) {
    if (hitsNode(setup.tabs[i], world)) return static_cast<int>(i);
  }
  return -1;
}

// The tab must be a valid index: the -1 that tabAt returns for a miss has to be filtered out
// first.
void ItemGrid::selectTab(int tab, bool stopEffectsFirst) {
  engine::Node* node = setup.tabs[tab];
  node->runAction(engine::sequence(
      {engine::scaleTo(0.15f, 0.75f), engine::delay(0.15f), engine::scaleTo(0.15f, 1.0f)}));
  // Stopping comes before the selection sound, which would otherwise be cut off as well.
  if (stopEffectsFirst) level_->stopAllEffect();
  level_->playEffect("sounds/selection.mp3");
  currentCategory = tab;
}

bool ItemGrid::pageArrows(engine::Vec2 world) {
  // A page count of zero would make the modulo below divide by zero.
  if (!setup.grid || setup.pageCount <= 0) return false;
  engine::Vec2 p = setup.grid->toNodeSpace(world);
  if (up && up->isVisible() && up->boundingBox().contains(p)) {
    currentPage = (currentPage + 1) % setup.pageCount;
  } else if (down && down->isVisible() && down->boundingBox().contains(p)) {
    // Going back from page 0 is its own case, because (0 - 1) % 3 is -1 in C++; with 3 pages it
    // wraps to page 2.
    currentPage = currentPage == 0 ? setup.pageCount - 1 : currentPage - 1;
  } else {
    return false;
  }
  gridFun();
  return true;
}

engine::Node* ItemGrid::listOf(int category) const {
  bool own = category >= 0 && category < static_cast<int>(setup.lists.size());
  return own && setup.lists[category] ? setup.lists[category] : setup.grid;
}

engine::Sprite* ItemGrid::thumbnailAt(engine::Vec2 world) const {
  engine::Node* list = listOf(currentCategory);
  if (!list || !list->isVisible() || currentCategory < 0 ||
      currentCategory >= static_cast<int>(thumbnails.size()))
    return nullptr;
  // Bounding boxes are in the parent's space, so the point is converted to the node that holds
  // this category's thumbnails now.
  engine::Vec2 p = list->toNodeSpace(world);
  for (engine::Sprite* t : thumbnails[currentCategory]) {
    if (t->isVisible() && t->boundingBox().contains(p)) return t;
  }
  return nullptr;
}

void ItemGrid::flyIn(const std::string& texturePath, engine::Node* source, engine::Node* target,
                     std::function<void(engine::Sprite*)> arrive) {
  if (!source || !target) return;
  // Source and target may hang under different parents, so both ends are taken through world
  // space. Each of them must have a parent.
  engine::Vec2 from = source->parent()->toWorldSpace(source->position());
  engine::Vec2 to = target->parent()->toWorldSpace(target->position());
  auto flying = engine::Sprite::create(texturePath);
  flying->setName("flying");
  flying->setPosition(from);
  flying->setScale(0.15f);
  level_->addChild(flying, 5);
  if (particles_ && particles_->move) {
    engine::ParticleSystem* trail = particles_->move;
    LevelParticles::burstAt(trail, from);
    // The trail moves at an even speed while the sprite is eased; both take 0.7 seconds, so they
    // part a little on the way and finish together.
    trail->runAction(engine::sequence(
        {engine::moveTo(0.7f, to), engine::call([trail] { trail->stopSystem(); })}));
  }
  // The callback runs from the sprite's own action, so a plain pointer is enough; an owning one
  // would make the sprite keep itself alive through that action.
  engine::Sprite* sprite = flying.get();
  sprite->runAction(engine::sequence(
      {engine::cubicInOut(engine::spawn({engine::moveTo(0.7f, to), engine::scaleTo(0.7f, 0.35f)})),
       engine::call([sprite, arrive] { arrive(sprite); })}));
}
