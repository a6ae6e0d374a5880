// Node files and their timelines: any bytes as a .csb file, built and played.
#include "engine/nodefile.h"
#include "engine/scheduler.h"
#include "engine/timeline.h"
#include "fuzz_common.h"

// The scratch folder becomes the content root, so the bare name "input.csb" reaches the file each
// input rewrites.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  engine::Files::instance().setRoot(fuzz::scratch());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzz::writeScratch("input.csb", data, size);
  engine::RefPtr<engine::Node> root = engine::loadNode("input.csb");
  engine::RefPtr<engine::Timeline> timeline = engine::loadTimeline("input.csb");
  // Either loader may turn the bytes down; playing needs both the tree and its timeline.
  if (!root || !timeline) return 0;
  root->runAction(timeline);
  root->onEnter();
  for (const char* name : {"ani1", "GridCome", "come"})
    timeline->play(name, true);
  // The input's length picks a frame from 0 to 96, so a saved input repeats exactly: 200 bytes
  // give frame 6.
  timeline->gotoFrameAndPause(static_cast<int>(size % 97));
  timeline->resume();
  for (int i = 0; i < 5; ++i)
    engine::Scheduler::instance().update(1.0f / 30);
  root->onExit();
  return 0;
}
