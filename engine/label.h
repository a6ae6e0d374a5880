#pragma once
// A node that shows a line or a few lines of text, centred in its content rectangle and wrapped
// at its width: the words a grown-up reads (a question on a panel, a notice). Pictures never
// carry words; labels are drawn at the output's resolution like every picture.
#include <cstdint>
#include <string>

#include "engine/node.h"

namespace engine {

class Label : public Node {
 public:
  static constexpr float kDefaultPoints = 28;
  static constexpr uint32_t kDefaultColor = 0x5a3a46;
  static constexpr float kMinPoints = 4, kMaxPoints = 200;

  static RefPtr<Label> create(const std::string& text = "");
  Label();
  void draw(Renderer& renderer, const Affine& toDesign, float opacity) const override;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  float fontSize() const { return points_; }
  // Clamped to kMinPoints .. kMaxPoints.
  void setFontSize(float points);
  uint32_t color() const { return color_; }
  void setColor(uint32_t rgb) { color_ = rgb & 0xffffff; }

 private:
  std::string text_;
  float points_ = kDefaultPoints;
  uint32_t color_ = kDefaultColor;
};

}  // namespace engine
