#include "host/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/observer.h"
#include "temp_content.h"

namespace {

int lineCount(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    ++n;
  return n;
}

struct KeepCase {
  const char* scenario;
  size_t kept;
};

// A session keeps the game's observations for a scenario's runner, which reads them back; a
// game played by hand keeps none, or they would pile up for as long as it is played. Both write
// every one to the events file.
TEST(SessionTest, KeepsObservationsOnlyForAScenarioAndWritesThemEitherWay) {
  for (KeepCase c : {KeepCase{"play.scn", 2}, KeepCase{"", 0}}) {
    SCOPED_TRACE(c.scenario);
    TempContent content;
    host::Options o;
    o.scenario = c.scenario;
    o.data = content.dir() + "/data";
    o.events = content.dir() + "/events.jsonl";
    {
      host::Session session(o, true, -1);
      ASSERT_TRUE(session.ok());
      engine::observe("sent", "hello");
      engine::observe("effect", "sounds/pop.mp3");
      EXPECT_EQ(session.events().events().size(), c.kept);
    }
    EXPECT_EQ(lineCount(o.events), 2);
  }
}

}  // namespace
