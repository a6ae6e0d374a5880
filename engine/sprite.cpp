/*
 * Shows a picture at its own size, or a coloured, labelled box when TextureCache has none for the
 * name. setTexture asks the cache and settles the content size; draw then only picks between the
 * two looks. The requested name is kept even when nothing loads, because the box's colour and
 * label are worked out from it.
 */
#include "engine/sprite.h"

#include "engine/renderer.h"

namespace engine {

std::string fileStem(const std::string& name) {
  size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // A leading dot belongs to the stem: ".png" stays ".png", while "a/b.c.png" gives "b.c".
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

Sprite::Sprite() {
  setAnchor({0.5f, 0.5f});
}

RefPtr<Sprite> Sprite::create() {
  return createInit<Sprite>();
}

RefPtr<Sprite> Sprite::create(const std::string& image) {
  RefPtr<Sprite> s = create();
  s->setName(fileStem(image));
  s->setTexture(image);
  return s;
}

void Sprite::setTexture(const std::string& image) {
  path_ = image;
  texture_ = image.empty() ? nullptr : TextureCache::instance().get(image);
  if (texture_) {
    setContentSize({static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
  } else if (contentSize().width <= 0 || contentSize().height <= 0) {
    setContentSize(kGreyboxSize);
  }
}

void Sprite::draw(Renderer& renderer, const Affine& toDesign, float opacity) const {
  if (texture_) {
    renderer.drawTexture(*texture_, contentSize(), toDesign, opacity);
  } else {
    renderer.drawGreybox(contentSize(), greyboxColor(), greyboxLabel(), toDesign, opacity);
  }
}

void Sprite::setColor(uint32_t rgb) {
  color_ = rgb & 0xffffff;
  // Black is 0 too, so this flag, not the value, tells a given colour from none.
  hasColor_ = true;
}

uint32_t Sprite::greyboxColor() const {
  if (hasColor_) return color_;
  // FNV-1a of the picture's name, lifted into a light pastel so labels stay readable.
  const std::string& key = path_.empty() ? name() : path_;
  uint32_t h = 2166136261u;
  for (unsigned char c : key)
    h = (h ^ c) * 16777619u;
  // Each channel takes seven bits from its own byte of the hash and lies in 96 to 223: a low byte
  // of 0xff gives red 96 + 127 = 223.
  uint32_t r = 96 + (h & 0x7f), g = 96 + ((h >> 8) & 0x7f), b = 96 + ((h >> 16) & 0x7f);
  return (r << 16) | (g << 8) | b;
}

std::string Sprite::greyboxLabel() const {
  if (!label_.empty()) return label_;
  if (!path_.empty()) return fileStem(path_);
  return name();
}

}  // namespace engine
