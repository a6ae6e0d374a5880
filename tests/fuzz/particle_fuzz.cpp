// Particle files: any bytes as a plist, loaded, run and drawn into a small software screen.
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  engine::Files::instance().setRoot(fuzz::scratch());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // Built on the first input and kept for the rest, so a run doesn't pay for a new screen each
  // time.
  static auto renderer = engine::Renderer::createSoftware(64, 96);
  fuzz::writeScratch("input.plist", data, size);
  engine::RefPtr<engine::Node> root = engine::Node::create();
  engine::RefPtr<engine::ParticleSystem> system = engine::ParticleSystem::create("input.plist");
  root->addChild(system);
  // Enter the tree before time advances, as it has no running scene to do so; onExit() below is
  // the matching half.
  root->onEnter();
  system->resetSystem();
  for (int i = 0; i < 4; ++i)
    engine::Scheduler::instance().update(1.0f / 30);
  // Draw after four ticks, about 0.13 s of emission.
  renderer->draw(root.get(), 0);
  system->stopSystem();
  root->onExit();
  return 0;
}
