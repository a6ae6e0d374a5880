#include "host/viewer.h"

#include <filesystem>

#include "engine/nodefile.h"
#include "engine/scene.h"
#include "engine/timeline.h"

namespace host {

bool ViewLayer::init(const std::string& file, const std::string& animation) {
  engine::RefPtr<engine::Node> root = engine::loadNode(file);
  if (!root) return false;
  addChild(root);
  engine::RefPtr<engine::Timeline> timeline = engine::loadTimeline(file);
  if (timeline) {
    root->runAction(timeline);
    if (!animation.empty()) timeline->play(animation, false);
  }
  return true;
}

engine::RefPtr<engine::Scene> viewScene(const std::string& file, const std::string& animation) {
  // A file on disk is shown from there; any other name is content found through the search paths.
  std::error_code ec;
  std::string name = std::filesystem::is_regular_file(file, ec)
                         ? std::filesystem::absolute(file, ec).string()
                         : file;
  auto layer = engine::createInit<ViewLayer>(name, animation);
  if (!layer) return nullptr;
  auto scene = engine::Scene::create();
  scene->addChild(layer);
  return scene;
}

}  // namespace host
