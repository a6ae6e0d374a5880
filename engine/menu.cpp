/*
 * Runs image buttons and the menu that feeds them touches. While in the running scene the menu
 * owns a swallowing listener; a touch that begins on an item is tracked until it ends or is
 * cancelled, and the item under the finger is shown selected. Lifting over that item fires its
 * callback. Ending, cancelling and leaving the scene all clear the press state through
 * cancelled().
 */
#include "engine/menu.h"

#include "engine/director.h"

namespace engine {

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                            Press onPress) {
  RefPtr<MenuItemImage> item = createInit<MenuItemImage>();
  item->setName(fileStem(normal));
  item->normal_ = normal;
  item->selected_ = selected;
  item->onPress_ = std::move(onPress);
  item->setTexture(normal);
  return item;
}

void MenuItemImage::setNormalImage(const std::string& image) {
  normal_ = image;
  if (!selectedNow_) setTexture(image);
}

void MenuItemImage::setSelectedImage(const std::string& image) {
  selected_ = image;
  if (selectedNow_) setTexture(image);
}

void MenuItemImage::select() {
  selectedNow_ = true;
  // With no selected picture the normal one stays up, though the item still counts as selected.
  if (!selected_.empty()) setTexture(selected_);
}

void MenuItemImage::unselect() {
  selectedNow_ = false;
  setTexture(normal_);
}

void MenuItemImage::activate() {
  if (!enabled_) return;
  RefPtr<MenuItemImage> keep(this);  // the press may remove the button
  if (onPress_) onPress_(this);
}

Menu::Menu() {
  anchorIsPivotOnly_ = true;
  setContentSize(Director::kDesignSize);
}

Menu::~Menu() {
  if (listener_) EventDispatcher::instance().remove(listener_.get());
}

RefPtr<Menu> Menu::create(std::initializer_list<MenuItemImage*> items) {
  RefPtr<Menu> menu = createInit<Menu>();
  for (MenuItemImage* item : items)
    menu->addChild(RefPtr<Node>(item));
  return menu;
}

void Menu::onEnter() {
  Node::onEnter();
  if (listener_) return;
  listener_ = TouchListener::create();
  listener_->swallow = true;
  listener_->onBegan = [this](const Touch& t) { return began(t); };
  listener_->onMoved = [this](const Touch& t) { moved(t); };
  listener_->onEnded = [this](const Touch& t) { ended(t); };
  listener_->onCancelled = [this](const Touch&) { cancelled(); };
  EventDispatcher::instance().addWithSceneGraphPriority(listener_.get(), this);
}

void Menu::onExit() {
  // The listener's callbacks hold a bare pointer to this menu, so it must be withdrawn before the
  // menu goes away.
  if (listener_) EventDispatcher::instance().remove(listener_.get());
  listener_ = nullptr;
  cancelled();
  Node::onExit();
}

MenuItemImage* Menu::itemAt(Vec2 world) const {
  // Top-most item first: children are in draw order.
  const auto& kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* item = dynamic_cast<MenuItemImage*>(it->get());
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    // An item's bounding box is in its parent's space, which is the menu's own, so the point is
    // converted to that space first.
    if (item->boundingBox().contains(toNodeSpace(world))) return item;
  }
  return nullptr;
}

bool Menu::began(const Touch& t) {
  // One touch at a time: a second finger is refused while the first is tracked.
  if (tracking_ || !enabled_ || !isVisibleInTree()) return false;
  MenuItemImage* item = itemAt(t.location);
  if (!item) return false;
  tracking_ = true;
  pressed_ = item;
  // pressed_ is a bare pointer; this reference keeps the item alive if it is taken out of the menu
  // during the touch.
  keepPressed_ = RefPtr<MenuItemImage>(item);
  item->select();
  return true;
}

void Menu::moved(const Touch& t) {
  MenuItemImage* item = itemAt(t.location);
  if (item == pressed_) return;
  if (pressed_) pressed_->unselect();
  pressed_ = item;
  keepPressed_ = RefPtr<MenuItemImage>(item);
  if (pressed_) pressed_->select();
}

void Menu::ended(const Touch& t) {
  MenuItemImage* item = itemAt(t.location);
  RefPtr<MenuItemImage> fire(item && item == pressed_ ? item : nullptr);
  // Clear the press before firing, so that the callback finds the item unselected and the menu
  // ready for a new touch; fire keeps the item alive meanwhile.
  cancelled();
  if (fire && enabled_) fire->activate();
}

void Menu::cancelled() {
  if (pressed_) pressed_->unselect();
  pressed_ = nullptr;
  keepPressed_ = nullptr;
  tracking_ = false;
}

}  // namespace engine
