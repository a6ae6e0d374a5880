#pragma once
// The content author's viewer: a scene that shows one node file, optionally playing one of its
// animations, with the game's search paths.
#include <string>

#include "engine/layer.h"
#include "engine/scene.h"

namespace host {

class ViewLayer : public engine::Layer {
 public:
  using engine::Layer::init;
  bool init(const std::string& file, const std::string& animation);
};

// A scene showing the file, or null (with the loader's log line) when it cannot be built.
engine::RefPtr<engine::Scene> viewScene(const std::string& file, const std::string& animation);

}  // namespace host
