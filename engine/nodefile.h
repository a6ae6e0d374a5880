#pragma once
// Node files: our JSON description of a node tree, in files named *.csb.
// assets/README.md documents the format; loadTimeline (timeline.h) reads the same files'
// animations.
#include <string>

#include "engine/node.h"

namespace engine {

// Builds the tree of a node file. The root is named after the file's stem unless it names
// itself. Null, with one log line naming the file and the reason, when the file (or a file it
// embeds) is missing or malformed or any field has the wrong type: a half-built screen would
// hide the content error. Embedded files' timelines are not run here.
RefPtr<Node> loadNode(const std::string& file);

}  // namespace engine
