// SVG pictures: any bytes as a picture file named ".svg", checked, rasterised at a scale the
// input's last byte picks, drawn into a small software screen and rasterised again for another.
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  engine::Files::instance().setRoot(fuzz::scratch());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static auto renderer = engine::Renderer::createSoftware(64, 96);
  float scale = size > 0 ? 0.1f + data[size - 1] / 128.0f : 1;  // 0.1 .. 2.1
  engine::RefPtr<engine::Texture> t = engine::Texture::loadFromMemory(data, size, "input.svg");
  if (t) t->rasterAt(scale);
  fuzz::writeScratch("input.svg", data, size);
  engine::TextureCache::instance().clear();
  engine::RefPtr<engine::Scene> scene = engine::Scene::create();
  engine::RefPtr<engine::Sprite> sprite = engine::Sprite::create("input.png");
  scene->addChild(sprite);
  renderer->draw(scene.get(), 0);
  return 0;
}
