#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "engine/http.h"
#include "game/app/SettingsKeys.h"
#include "game/app/StoredLinks.h"
#include "game/promo/ParentalGate.h"
#include "loopback_server.h"
#include "menu_fixture.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

const char* const kGoodMain = R"({
  "ad": {"package": "org.example.puzzles", "picture": "promotion/puzzles.png"},
  "thumbnails": [{"package": "org.example.paint", "picture": "promotion/paint.png"},
                 {"package": "org.example.blocks_2", "picture": "promotion/blocks.png"}]})";
const char* const kGoodExit =
    R"({"slots": [{"package": "org.example.trains", "picture": "promotion/trains.png"}]})";
const char* const kHostileMain = R"~({
  "ad": {"package": "javascript:alert(1)", "picture": "promotion/puzzles.png"},
  "thumbnails": [{"package": "org.example.x/../../evil", "picture": "promotion/paint.png"}]})~";
const char* const kHostileExit =
    R"({"slots": [{"package": "org.example.trains", "picture": "/etc/passwd"}]})";

class PromotionTest : public MenuTest {
 protected:
  PromotionTest()
      : server([this](testnet::LoopbackServer& s, int fd, const std::string& path) {
          if (path.rfind("/stall/", 0) == 0) {  // takes the request and never answers
            ++stalls;
            if (s.hungUp(fd, 30s)) ++hangUps;
            return;
          }
          auto it = routes.find(path);
          testnet::sendAll(fd,
                           it == routes.end() ? testnet::answer("404 Not Found", "") : it->second);
        }) {}
  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(server.ok());
    // These tests follow the store links themselves; the grown-ups' question has its own.
    Settings::instance().setBool(keys::parentalGate, false);
  }
  // Frames with a little real time between them until no request is left, then the panel's 4 s
  // touch block (which holds while an exit promotion is on its way) runs out.
  void settle() {
    auto deadline = std::chrono::steady_clock::now() + 8s;
    while (HttpClient::instance().pending() > 0 && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(HttpClient::instance().pending(), 0u);
    frames(4 * 30 + 1);
  }
  // A device with every promotion picture and a cached response: the panel asks `base` for both
  // documents.
  void askForBothDocuments(const std::string& base) {
    auto& settings = Settings::instance();
    settings.setString(keys::rulesMetaResponce, "cached");
    for (const char* key : {keys::downloadAdImageComplete, keys::downloadThumbImageComplete,
                            keys::downloadExitImageComplete})
      settings.setBool(key, true);
    settings.setString(keys::promotionServer, base);
  }
  // Frames with a little real time between them until `done` holds or 5 s have passed.
  bool framesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  std::string sceneName() const { return Director::instance().runningScene()->screenName(); }
  // Whole answers by path; written before any request, only read by the server's threads.
  std::map<std::string, std::string> routes;
  // Requests to /stall/... that have arrived, and how many of those the client hung up on.
  std::atomic<int> stalls{0}, hangUps{0};
  testnet::LoopbackServer server;  // last: its threads stop before the rest goes
};

TEST_F(PromotionTest, SuccessFillsTheCornerAndTheExitSlotsAndAnyFailureKeepsTheDefaults) {
  auto ok = [](const char* body) { return testnet::answer("200 OK", body); };
  routes = {{"/good/main.json", ok(kGoodMain)},
            {"/good/exit.json", ok(kGoodExit)},
            {"/down/main.json", testnet::answer("503 Service Unavailable", kGoodMain)},
            {"/down/exit.json", testnet::answer("503 Service Unavailable", kGoodExit)},
            {"/garbage/main.json", ok("<html>hello</html>")},
            {"/garbage/exit.json", ok("{\"slots\": [")},
            {"/hostile/main.json", ok(kHostileMain)},
            {"/hostile/exit.json", ok(kHostileExit)}};
  int refusedPort = 0;
  int bound = testnet::loopbackSocket(-1, &refusedPort);  // bound, not listening: refused
  ASSERT_GE(bound, 0);
  testnet::SilentHost silent;  // never answers: the 4 s connect timeout ends the requests
  ASSERT_TRUE(silent.ok());

  struct Case {
    std::string name, server;
    bool filled;
    std::string logged;  // what a log line names, "" for nothing logged
  } cases[] = {
      {"good", server.url("/good"), true, ""},
      {"not 200", server.url("/down"), false, "HTTP status 503"},
      {"garbage", server.url("/garbage"), false, "not JSON"},
      {"hostile names", server.url("/hostile"), false, "is not a package name"},
      {"no such documents", server.url("/nothing"), false, "HTTP status 404"},
      {"refused", "http://127.0.0.1:" + std::to_string(refusedPort), false, "connect"},
      {"connect timeout", silent.url(""), false, "Failed to connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    askForBothDocuments(c.server);
    seen.clear();
    logs.clear();
    mainAd* panel = enterMenu()->panel;
    ASSERT_TRUE(panel);
    EXPECT_TRUE(saw("http", c.server + "/main.json"));
    EXPECT_TRUE(saw("http", c.server + "/exit.json"));
    settle();
    seen.clear();
    bool logged = false;
    for (auto& line : logs) {
      bool aboutThem =
          line.find("promotion") != std::string::npos || line.find("GET ") != std::string::npos;
      logged = logged || (aboutThem && !c.logged.empty() && line.find(c.logged) != line.npos);
      EXPECT_FALSE(aboutThem && c.logged.empty()) << line;
    }
    EXPECT_EQ(logged, !c.logged.empty());

    tap("ad");
    EXPECT_TRUE(saw("played", "adOutGoing"));
    EXPECT_EQ(saw("url", "market://details?id=org.example.puzzles"), c.filled);
    EXPECT_EQ(panel->ad->texturePath(),
              c.filled ? "promotion/puzzles.png" : "promotion/adDefault.png");
    frames(15);
    ASSERT_EQ(panel->newAppImages->children().size(), c.filled ? 2u : 0u);
    if (c.filled) tapAt(panel->newAppImages->children()[1]->worldBoundingBox().center());
    EXPECT_EQ(saw("url", "market://details?id=org.example.blocks_2"), c.filled);
    frames(15);

    back();
    EXPECT_TRUE(saw("played", "exitIn")) << "the exit panel is there either way";
    frames(15);
    ASSERT_EQ(panel->exitSlots->children().size(), c.filled ? 1u : 0u);
    if (c.filled) tapAt(panel->exitSlots->children()[0]->worldBoundingBox().center());
    EXPECT_EQ(saw("url", "market://details?id=org.example.trains"), c.filled);
    for (auto& o : seen)
      EXPECT_TRUE(o.kind != "url" || c.filled) << o.name;
  }
  close(bound);
}

// Every promoted app, in the corner, its rows and the exit panel's slots, waits for the grown-ups'
// question; answering it opens the link that was asked for, and only then.
TEST_F(PromotionTest, EveryPromotionWaitsForTheGrownUpsQuestion) {
  auto ok = [](const char* body) { return testnet::answer("200 OK", body); };
  routes = {{"/good/main.json", ok(kGoodMain)}, {"/good/exit.json", ok(kGoodExit)}};
  Settings::instance().setBool(keys::parentalGate, true);
  askForBothDocuments(server.url("/good"));
  mainAd* panel = enterMenu()->panel;
  ASSERT_TRUE(panel);
  settle();
  auto answerGate = [this](const std::string& link) {
    auto* gate = dynamic_cast<ParentalGate*>(
        Director::instance().runningScene()->childByName(ParentalGate::kName));
    ASSERT_TRUE(gate) << "no question before " << link;
    EXPECT_FALSE(saw("url", link)) << "opened before the question was answered";
    for (char digit : gate->answer())
      tapAt(gate->childByName("panel")
                ->childByName(std::string("key") + digit)
                ->worldBoundingBox()
                .center());
    EXPECT_TRUE(saw("url", link));
    EXPECT_EQ(Director::instance().runningScene()->childByName(ParentalGate::kName), nullptr);
    frames(15);
  };
  seen.clear();
  tap("ad");
  answerGate("market://details?id=org.example.puzzles");
  ASSERT_EQ(panel->newAppImages->children().size(), 2u);
  tapAt(panel->newAppImages->children()[1]->worldBoundingBox().center());
  answerGate("market://details?id=org.example.blocks_2");
  back();
  frames(15);
  ASSERT_EQ(panel->exitSlots->children().size(), 1u);
  tapAt(panel->exitSlots->children()[0]->worldBoundingBox().center());
  answerGate("market://details?id=org.example.trains");
}

TEST_F(PromotionTest, WhileBothRequestsHangTheMenuGoesOnAndLeavingItDropsThem) {
  askForBothDocuments(server.url("/stall"));
  auto& http = HttpClient::instance();
  ASSERT_TRUE(enterMenu());
  ASSERT_TRUE(framesUntil([&] { return stalls == 2; }));

  // Frames never wait for the server: the exit panel opens and closes by the back key at once,
  // and after the panel's 4 s touch block a tap on play leaves for the hub on time...
  seen.clear();
  back();
  EXPECT_TRUE(saw("played", "exitIn"));
  frames(15);
  back();
  EXPECT_TRUE(saw("played", "exitOut"));
  frames(4 * 30);
  tap("play");
  EXPECT_TRUE(saw("effect", "sounds/playBtn.mp3"));
  frames(40);
  EXPECT_EQ(sceneName(), "MainMenu");
  // ... while both requests are still on the network, unanswered.
  EXPECT_EQ(http.pending(), 2u);
  EXPECT_EQ(hangUps, 0);
  frames(6);
  EXPECT_EQ(sceneName(), "GamePlaySceneSelection");

  // Once the menu is gone (the fixture lets go of it too), so are its requests: dropped, not
  // left to time out.
  while (Director::instance().isFading())
    frames(1);
  scene = nullptr;
  EXPECT_EQ(http.pending(), 0u);
  EXPECT_TRUE(framesUntil([&] { return hangUps == 2; }));
  for (auto& line : logs)
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
}

TEST_F(PromotionTest, NoRequestWithoutACachedResponseOrAServer) {
  routes = {{"/good/main.json", testnet::answer("200 OK", kGoodMain)}};
  struct Case {
    const char* name;
    const char* cached;
    bool server;
  } cases[] = {{"cached response NULL", "NULL", true}, {"no server", "cached", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& settings = Settings::instance();
    settings.setString(keys::rulesMetaResponce, c.cached);
    settings.setBool(keys::downloadAdImageComplete, true);
    settings.setString(keys::promotionServer, c.server ? server.url("/good") : "");
    seen.clear();
    mainAd* panel = enterMenu()->panel;
    ASSERT_TRUE(panel);
    frames(5);
    EXPECT_TRUE(observed("http").empty());
    tap("ad");
    EXPECT_TRUE(observed("url").empty());
  }
}

// A publisher's name or a server address longer than any real one reads as absent: the default
// link, no request, and one line saying so; at the limit they are used as they stand.
TEST_F(PromotionTest, StoredLinksOverTheLimitReadAsAbsent) {
  for (size_t over : {0, 1}) {
    SCOPED_TRACE(over);
    auto& settings = Settings::instance();
    std::string name(kMaxStoredLinkBytes + over, 'o');
    settings.setString(keys::publisherName, name);
    std::string base = server.url("/good") + "/";
    askForBothDocuments(base + std::string(kMaxStoredLinkBytes + over - base.size(), 'p'));
    seen.clear();
    logs.clear();
    ASSERT_TRUE(enterMenu()->panel);
    settle();
    EXPECT_EQ(observed("http").empty(), over == 1);
    tap("moregames");
    std::string link = "market://search?q=pub:" + (over ? std::string("Atelier%20Games") : name);
    EXPECT_EQ(observed("url"), std::vector<std::string>{link});
    size_t said = 0;
    for (const std::string& line : logs) {
      if (line.find("more than the 2048 a link may take") == std::string::npos) continue;
      ++said;
      EXPECT_LT(line.size(), 200u) << line;
    }
    EXPECT_EQ(said, over ? 3u : 0u);  // the server for each of two documents, the name at the tap
  }
}

}  // namespace
