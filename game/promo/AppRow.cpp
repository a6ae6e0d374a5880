/*
 * Lays promoted pictures out in a row and finds the app under a point. Each entry of items_ pairs
 * a sprite with its package name, so a hit on the sprite answers with the name.
 */
#include "game/promo/AppRow.h"

#include "game/framework/HitTest.h"

void AppRow::fill(engine::Node* holder, const std::vector<PromotedApp>& apps) {
  // Detaches the old sprites first. They are raw pointers, so the earlier holder must still own
  // them here.
  for (auto& [sprite, package] : items_)
    sprite->removeFromParent();
  items_.clear();
  if (!holder || apps.empty()) return;
  engine::Size area = holder->contentSize();
  // Three apps in a holder 300 wide get shares of 100: pictures 90 wide, centred at 50, 150 and
  // 250.
  float width = area.width / static_cast<float>(apps.size());
  for (size_t i = 0; i < apps.size(); ++i) {
    auto sprite = engine::Sprite::create(apps[i].picture);
    sprite->setContentSize({width * 0.9f, area.height});  // a little gap between pictures
    sprite->setPosition(width * (static_cast<float>(i) + 0.5f), area.height / 2);
    holder->addChild(sprite);
    items_.emplace_back(sprite.get(), apps[i].package);
  }
}

std::string AppRow::packageAt(engine::Vec2 world) const {
  for (auto& [sprite, package] : items_) {
    if (hitsNode(sprite, world)) return package;
  }
  return "";
}

void showPicture(engine::Sprite* sprite, const std::string& picture) {
  if (!sprite) return;
  // Taken before the texture changes and put back after, so the new picture's own size has no
  // effect.
  engine::Size size = sprite->contentSize();
  sprite->setTexture(picture);
  sprite->setContentSize(size);
}
