#pragma once
// The root of what is on screen. The director runs one scene at a time.
#include <string>
#include <typeinfo>

#include "engine/node.h"

namespace engine {

class Scene : public Node {
 public:
  Scene();
  static RefPtr<Scene> create();
  // A scene made "with a physics world": only a flag, nothing simulates.
  static RefPtr<Scene> createWithPhysics();
  bool hasPhysics() const { return physics_; }

  // The class name of the scene's first layer child (the screen), or "Scene" without one.
  std::string screenName() const;

 private:
  bool physics_ = false;
};

// The unqualified class name of an object, for logs and observation: "MainMenu".
std::string className(const std::type_info& type);

}  // namespace engine
