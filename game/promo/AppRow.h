#pragma once
// A row of promoted apps' pictures inside a holder node (the corner's new-app thumbnails, the
// exit panel's slots): one sprite per app, side by side across the holder, and the app under a
// finger.
#include <string>
#include <utility>
#include <vector>

#include "engine/sprite.h"
#include "game/promo/Promotion.h"

class AppRow {
 public:
  // Replaces the row's pictures with the apps', each in an equal share of the holder's width.
  void fill(engine::Node* holder, const std::vector<PromotedApp>& apps);
  // The package name of the app whose picture holds the point (world space), or "" for none.
  std::string packageAt(engine::Vec2 world) const;
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<engine::Sprite*, std::string>> items_;  // sprites owned by the holder
};

// Shows a content picture in a sprite without changing the sprite's size, so that a picture of
// any size fills the place (and the hit area) the content gave it.
void showPicture(engine::Sprite* sprite, const std::string& picture);
