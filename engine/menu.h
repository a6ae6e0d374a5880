#pragma once
// Buttons: an image item shows its normal picture, its selected picture while a finger holds
// it, and fires when the finger is lifted over it. A menu holds items and takes the touches that
// land on one of them (swallowing them), asked in draw order like any node listener.
#include <functional>
#include <string>

#include "engine/events.h"
#include "engine/sprite.h"

namespace engine {

class MenuItemImage : public Sprite {
 public:
  using Press = std::function<void(MenuItemImage*)>;
  static RefPtr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                      Press onPress);

  void setNormalImage(const std::string& image);
  void setSelectedImage(const std::string& image);
  const std::string& normalImage() const { return normal_; }
  const std::string& selectedImage() const { return selected_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

  void select();
  void unselect();
  void activate();
  bool isSelected() const { return selectedNow_; }

 private:
  std::string normal_, selected_;
  Press onPress_;
  bool enabled_ = true;
  bool selectedNow_ = false;
};

class Menu : public Node {
 public:
  // Items are added at their own positions; the menu itself sits at (0, 0) and covers the screen.
  static RefPtr<Menu> create(std::initializer_list<MenuItemImage*> items = {});
  Menu();
  ~Menu() override;
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

  void onEnter() override;
  void onExit() override;

 private:
  MenuItemImage* itemAt(Vec2 world) const;
  bool began(const Touch& t);
  void moved(const Touch& t);
  void ended(const Touch& t);
  void cancelled();

  RefPtr<TouchListener> listener_;
  MenuItemImage* pressed_ = nullptr;  // a child of ours while a finger is down
  RefPtr<MenuItemImage> keepPressed_;
  bool enabled_ = true;
  bool tracking_ = false;
};

}  // namespace engine
