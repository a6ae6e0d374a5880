#pragma once
// A clean engine with an open settings store in a temporary folder and silent audio, for tests
// of the game's own classes. Observations and log lines are collected.
#include <stdlib.h>

#include <filesystem>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/settings.h"
#include "engine_fixture.h"

class GameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "atelier-game-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
    engine::Files::instance().setWritablePath(dir);
    engine::Settings::instance().open(dir + "/settings.sqlite");
    engine::Settings::instance().setWriteObserver(
        [](const std::string& k, const std::string& v) { engine::observe("setting", k, v); });
    engine::Audio::instance().open(true);
  }
  void TearDown() override {
    EngineTest::TearDown();  // closes the audio and the store
    std::filesystem::remove_all(dir);
  }
  // The observations of one kind, in order, as "name" or "name=detail".
  std::vector<std::string> observed(const std::string& kind, bool withDetail = false) const {
    std::vector<std::string> out;
    for (auto& o : seen) {
      if (o.kind == kind) out.push_back(withDetail ? o.name + "=" + o.detail : o.name);
    }
    return out;
  }
  std::string dir;
};
