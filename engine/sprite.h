#pragma once
// A node that shows a picture. A picture that is missing or unreadable is drawn as a greybox: a
// rounded rectangle in a colour that is a stable hash of the picture's name (or the colour the
// node file gives), labelled with the file's stem (or the node's name). Re-texturing to another
// missing picture therefore still changes what the player sees.
#include <cstdint>
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class Sprite : public Node {
 public:
  // Never null: a missing picture gives a greybox sprite. Code-made sprites are named after the
  // stem of their picture ("home", "capture", ...), so that scenarios can find them.
  static RefPtr<Sprite> create(const std::string& image);
  Sprite();
  static RefPtr<Sprite> create();
  // The picture over the content rectangle, or the greybox when there is none.
  void draw(Renderer& renderer, const Affine& toDesign, float opacity) const override;

  // Shows another picture. A loaded picture sets the content size to its own; a missing one
  // keeps the current size (or takes the greybox default when there is none).
  void setTexture(const std::string& image);
  const std::string& texturePath() const { return path_; }
  Texture* texture() const { return texture_.get(); }

  // Greybox look.
  void setColor(uint32_t rgb);
  uint32_t greyboxColor() const;
  void setLabel(std::string label) { label_ = std::move(label); }
  std::string greyboxLabel() const;

  static constexpr Size kGreyboxSize{80, 80};

 private:
  std::string path_;
  RefPtr<Texture> texture_;
  uint32_t color_ = 0;
  bool hasColor_ = false;
  std::string label_;
};

// The file stem of a content name: "roomCleaning/btn0.png" -> "btn0".
std::string fileStem(const std::string& name);

}  // namespace engine
