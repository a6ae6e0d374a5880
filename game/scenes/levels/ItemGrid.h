#pragma once
// The paging thumbnail picker the levels share: categories x pages x slots of thumbnails inside a
// grid node, two page arrows, a row of category tabs, and the fly-in that carries a chosen
// picture onto its target.
#include <functional>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "engine/touch.h"

class loadAd;
class LevelParticles;

class ItemGrid {
 public:
  struct Setup {
    engine::Node* grid = nullptr;  // the grid node
    std::string upName = "Up", downName = "Down";
    std::vector<engine::Node*> tabs;  // the category tabs, in category order
    int categoryCount = 0, pageCount = 0, slotsPerPage = 0;
    std::vector<engine::Vec2> slotPositions;  // one per slot, inside the grid node
    std::string folderPrefix;                 // category c lives in prefix + c + "/"
    std::vector<engine::Sprite*> targets;     // the sprite each category's picture goes to
    bool shakeArrows = false;
    // By category, the list a level moved that category's thumbnails into (missing or null: the
    // grid node); a pick is judged in that list's space while it is shown.
    std::vector<engine::Node*> lists;
  };
  // What a touch did to the grid.
  enum class Hit { None, Tab, Arrow, Thumbnail };

  // Finds the arrows, builds every thumbnail (hidden) and sets the arrows shaking if asked.
  void build(loadAd& level, const Setup& setup);

  // Shows the current page of the current category only.
  void gridFun();
  // The tab under the world point (tested in the tab's own parent space), or -1.
  int tabAt(engine::Vec2 world) const;
  // Pops the tab and selects its category (the page stays); the level adds its own extras.
  void selectTab(int tab, bool stopEffectsFirst);
  // Pages forward or back if the point (world) hits a visible arrow.
  bool pageArrows(engine::Vec2 world);
  // The node holding a category's thumbnails: its own list, or the grid node.
  engine::Node* listOf(int category) const;
  // The first visible thumbnail of the current category under the point, or null.
  engine::Sprite* thumbnailAt(engine::Vec2 world) const;
  // A thumbnail picked, with what it stands for; empty (no thumbnail) when the touch found none.
  struct Pick {
    engine::Sprite* thumbnail = nullptr;
    int category = 0, item = 0;
    std::string picture;               // the item's full-size picture
    engine::Sprite* target = nullptr;  // where the category's pictures go
    explicit operator bool() const { return thumbnail != nullptr; }
  };
  // The pick of a touch: the thumbnail under the point in the current category; with
  // `voices` > 0 a found pick plays the pick voice (a random number below `voices`) first.
  Pick pickAt(engine::Vec2 world, int voices = 0);
  // The voice of a thumbnail pick, "sounds/dressingF/" + a random number below `modulo`, and the
  // sound of a picture's arrival, "sounds/dressing/" + a random number below 17.
  static std::string pickVoice(int modulo);
  static std::string arrivalVoice();

  // The picture of item n of a category, and its thumbnail.
  std::string picture(int category, int item) const;
  std::string thumbnail(int category, int item) const;

  // Flies `texturePath` from `source` to `target` and calls `arrive(flying)` when it lands; the
  // arrival removes the flying sprite when it is done with it.
  void flyIn(const std::string& texturePath, engine::Node* source, engine::Node* target,
             std::function<void(engine::Sprite* flying)> arrive);

  int currentCategory = 0, currentPage = 0;
  bool gridTabsEnabled = true;
  std::vector<bool> applied;  // per category: an item of it has arrived
  Setup setup;
  engine::Node* up = nullptr;
  engine::Node* down = nullptr;
  std::vector<std::vector<engine::Sprite*>> thumbnails;  // [category][page * slots + slot]

 private:
  loadAd* level_ = nullptr;
  LevelParticles* particles_ = nullptr;
  friend class LevelSkeleton;
};
