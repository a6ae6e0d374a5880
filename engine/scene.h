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
  // A scene holding `screen` as its only child; null when there is no screen (its creation
  // failed), so that a screen's createScene() passes the failure on.
  static RefPtr<Scene> createWith(Node* screen, bool physics = false);
  bool hasPhysics() const { return physics_; }

  // The class name of the scene's first layer child (the screen), or "Scene" without one.
  std::string screenName() const;

 private:
  bool physics_ = false;
};

// The unqualified class name of an object, for logs and observation: "MainMenu".
std::string className(const std::type_info& type);

}  // namespace engine
