/*
 * Creates text nodes and draws them through the renderer, with the content size as the text's box;
 * an empty text draws nothing.
 */
#include "engine/label.h"

#include <algorithm>

#include "engine/renderer.h"

namespace engine {

RefPtr<Label> Label::create(const std::string& text) {
  RefPtr<Label> label = createInit<Label>();
  label->setText(text);
  return label;
}

Label::Label() {
  setAnchor({0.5f, 0.5f});
}

void Label::setFontSize(float points) {
  // A size of 2 becomes 4, and 500 becomes 200.
  points_ = std::clamp(points, kMinPoints, kMaxPoints);
}

void Label::draw(Renderer& renderer, const Affine& toDesign, float opacity) const {
  if (!text_.empty()) renderer.drawText(text_, points_, color_, contentSize(), toDesign, opacity);
}

}  // namespace engine
