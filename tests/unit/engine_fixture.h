#pragma once
// Puts the engine's services back to their fresh state after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/scheduler.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the director: a fixture's members (a content folder, say) set the other services up
    // before SetUp runs, and TearDown puts them all back.
    engine::Director::instance().reset();
    engine::forgetLoggedOnce();
    engine::forgetMissing();
    engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    engine::setObserver([this](const engine::Observation& o) { seen.push_back(o); });
  }
  void TearDown() override {
    engine::Context::instance().reset();
    engine::setObserver(nullptr);
    engine::setLogSink(nullptr);
  }
  // Runs n frames of 1/30 s.
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      engine::Director::instance().mainLoop(1.0f / 30);
  }
  std::vector<std::string> logs;
  std::vector<engine::Observation> seen;
};
