/*
 * Builds scenes, optionally flagged for physics or wrapped around a screen node, and names a scene
 * after the dynamic type of its first Layer child.
 */
#include "engine/scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/director.h"
#include "engine/layer.h"

namespace engine {

std::string className(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so free must release it, not delete.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string full = status == 0 && name ? name.get() : type.name();
  // In "engine::Scene" the last "::" is at 6, so substr(8) gives "Scene".
  size_t colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

Scene::Scene() {
  anchorIsPivotOnly_ = true;
  setAnchor({0.5f, 0.5f});
  setContentSize(Director::kDesignSize);
}

RefPtr<Scene> Scene::create() {
  return createInit<Scene>();
}

RefPtr<Scene> Scene::createWithPhysics() {
  RefPtr<Scene> s = create();
  s->physics_ = true;
  return s;
}

RefPtr<Scene> Scene::createWith(Node* screen, bool physics) {
  if (!screen) return nullptr;
  RefPtr<Scene> s = physics ? createWithPhysics() : create();
  s->addChild(RefPtr<Node>(screen));
  return s;
}

std::string Scene::screenName() const {
  for (auto& child : children()) {
    // typeid of the dereferenced pointer gives the object's most derived class, not Layer.
    if (auto* layer = dynamic_cast<Layer*>(child.get())) return className(typeid(*layer));
  }
  return "Scene";
}

}  // namespace engine
