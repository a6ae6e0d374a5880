#include "engine/http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "loopback_server.h"

using namespace engine;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kJson = R"({"promotion":"spring","items":[1,2,3]})";
constexpr size_t kCap = 1 << 20;

using testnet::answer;
using testnet::loopbackSocket;
using testnet::sendAll;

// A loopback HTTP server whose paths script how it answers.
class ScriptedServer {
 public:
  ScriptedServer()
      : server_([this](testnet::LoopbackServer& s, int fd, const std::string& path) {
          serve(s, fd, path);
        }) {}
  bool ok() const { return server_.ok(); }
  std::string url(const std::string& path) const { return server_.url(path); }
  // Requests for /stall that have arrived, and how many of those the client then hung up on.
  int stalls() const { return stalls_; }
  int hangUps() const { return hangUps_; }

 private:
  void serve(testnet::LoopbackServer& s, int fd, const std::string& path) {
    if (path == "/json") {
      sendAll(fd, answer("200 OK", kJson, "Content-Type: application/json\r\n"));
    } else if (path == "/to-json") {
      sendAll(fd, answer("302 Found", "", "Location: /json\r\n"));
    } else if (path == "/to-file") {
      sendAll(fd, answer("302 Found", "", "Location: file://" TEST_FIXTURES "/view/board.csb\r\n"));
    } else if (path == "/exact") {
      sendAll(fd, answer("200 OK", std::string(kCap, 'x')));
    } else if (path == "/big") {
      sendAll(fd, answer("200 OK", std::string(kCap + 1, 'x')));
    } else if (path == "/big-unsized") {  // no length to refuse early: only the body tells
      sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(kCap + 1, 'x'));
    } else if (path == "/short") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'x'));
    } else if (path == "/stall") {
      ++stalls_;
      if (s.hungUp(fd, 30s)) ++hangUps_;
    } else if (path == "/drip") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      while (!s.hungUp(fd, 1s) && !s.stopping() && sendAll(fd, "x")) {
      }
    } else if (path != "/close") {
      sendAll(fd, answer("404 Not Found", "no such page"));
    }
  }

  std::atomic<int> stalls_{0}, hangUps_{0};
  testnet::LoopbackServer server_;  // last: its threads stop before the counters go
};

// What one request's callback saw.
struct Call {
  int calls = 0;
  bool onMainThread = true;
  unsigned long frame = 0;
  HttpResponse response;
};

HttpClient::Done record(Call& c) {
  return [&c, main = std::this_thread::get_id()](const HttpResponse& r) {
    ++c.calls;
    c.onMainThread = c.onMainThread && std::this_thread::get_id() == main;
    c.frame = Director::instance().frames();
    c.response = r;
  };
}

// Short enough that every slow case ends within about a second and a half.
constexpr HttpClient::Limits kQuick{.connectTimeout = 0.5f,
                                    .totalTimeout = 1.5f,
                                    .maxBody = kCap,
                                    .lowSpeedBytes = 1,
                                    .lowSpeedSeconds = 1};

class HttpTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.ok());
  }
  // Runs frames the way a host does, with a little real time between them, until `finished`
  // holds or the time is up. Returns whether it held.
  bool framesUntil(const std::function<bool()>& finished, Clock::duration limit = 5s) {
    Clock::time_point deadline = Clock::now() + limit;
    while (!finished() && Clock::now() < deadline) {
      Clock::time_point start = Clock::now();
      Director::instance().mainLoop(1.0f / 30);
      longestFrame = std::max(longestFrame, Clock::now() - start);
      std::this_thread::sleep_for(5ms);
    }
    return finished();
  }
  // A few more frames, for a late or duplicate callback to show itself.
  void settle() {
    framesUntil([] { return false; }, 150ms);
  }
  int failureLines(const std::string& url) const {
    std::string needle = "GET " + url + " (";
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const std::string& l) {
      return l.find(needle) != std::string::npos;
    }));
  }
  ScriptedServer server;
  Clock::duration longestFrame{};
};

TEST_F(HttpTest, EveryOutcomeCompletesOnceOnTheMainThread) {
  int refusedPort = 0;  // bound but not listening: the connection is refused
  int bound = loopbackSocket(-1, &refusedPort);
  ASSERT_GE(bound, 0);
  std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort) + "/json";
  std::string port = std::to_string(refusedPort);

  HttpClient::Limits stall = kQuick;  // the low-speed limit, not the total, must end this one
  stall.totalTimeout = 5;
  HttpClient::Limits drip = kQuick;  // a byte a second is never too slow: the total ends it
  drip.lowSpeedSeconds = 5;
  HttpClient::Limits small = kQuick;
  small.maxBody = kJson.size() - 1;

  struct Case {
    std::string url;
    HttpClient::Limits limits;
    bool succeeded;
    long status;
    std::string body, error;
  };
  std::vector<Case> cases = {
      {server.url("/json"), kQuick, true, 200, kJson, ""},
      {server.url("/to-json"), kQuick, true, 200, kJson, ""},
      {server.url("/exact"), kQuick, true, 200, std::string(kCap, 'x'), ""},
      {server.url("/missing"), kQuick, false, 404, "", "HTTP status 404"},
      {server.url("/big"), kQuick, false, 200, "", "body over 1048576 bytes"},
      {server.url("/big-unsized"), kQuick, false, 200, "", "body over 1048576 bytes"},
      {server.url("/json?cap"), small, false, 200, "", "body over"},
      {server.url("/short"), kQuick, false, 200, "", "partial file"},
      {server.url("/close"), kQuick, false, 0, "", "Server returned nothing"},
      {server.url("/stall"), stall, false, 0, "", "too slow"},
      {server.url("/drip"), drip, false, 200, "", "Operation timed out"},
      {server.url("/to-file"), kQuick, false, 302, "", "Unsupported protocol"},
      {refused, kQuick, false, 0, "", "Couldn't connect"},
      {"", kQuick, false, 0, "", "empty URL"},
      {"http://[127.0.0.1/json", kQuick, false, 0, "", "malformed URL"},
      {"127.0.0.1:" + port + "/json", kQuick, false, 0, "", "malformed URL"},
      {"ftp://127.0.0.1:" + port + "/json", kQuick, false, 0, "", "Unsupported protocol"},
      {"file://" TEST_FIXTURES "/view/board.csb", kQuick, false, 0, "", "Unsupported protocol"},
  };

  // All at once: they must not hold each other up either.
  std::vector<Call> calls(cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    HttpClient::instance().get(cases[i].url, "Get Response", record(calls[i]), cases[i].limits);
  auto allDone = [&] {
    return std::all_of(calls.begin(), calls.end(), [](const Call& c) { return c.calls > 0; });
  };
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const Call& c) { return c.calls; }))
      << "a callback ran inside get()";
  EXPECT_EQ(HttpClient::instance().pending(), cases.size());
  ASSERT_TRUE(framesUntil(allDone));
  settle();

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const HttpResponse& r = calls[i].response;
    SCOPED_TRACE("url '" + c.url + "': " + r.error);
    EXPECT_EQ(calls[i].calls, 1);
    EXPECT_TRUE(calls[i].onMainThread);
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.tag, "Get Response");
    EXPECT_EQ(r.succeeded, c.succeeded);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.body == c.body) << "body of " << r.body.size() << " bytes";
    if (c.error.empty()) {
      EXPECT_EQ(r.error, "");
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos);
    }
    EXPECT_EQ(failureLines(c.url), c.succeeded ? 0 : 1);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [&](const Observation& o) {
                              return o.kind == "http" && o.name == c.url &&
                                     o.detail == "Get Response";
                            }),
              1);
  }
  EXPECT_EQ(HttpClient::instance().pending(), 0u);
  close(bound);
}

TEST_F(HttpTest, FramesKeepRunningWhileAServerStalls) {
  Call call;
  HttpClient::instance().get(server.url("/stall"), "Get Response", record(call), kQuick);
  ASSERT_TRUE(framesUntil([&] { return call.calls > 0; }));
  // The stall ends by the one-second low-speed limit; frames 5 ms apart fill that second.
  EXPECT_GT(call.frame, 50u);
  EXPECT_LT(longestFrame, 50ms) << "a frame waited on the network";
  EXPECT_TRUE(call.onMainThread);
  EXPECT_FALSE(call.response.succeeded);
  EXPECT_NE(call.response.error.find("too slow"), std::string::npos) << call.response.error;
  EXPECT_TRUE(framesUntil([&] { return server.hangUps() == 1; })) << "the connection stayed open";
}

TEST_F(HttpTest, ConnectTimeoutOnAFullBacklog) {
  testnet::SilentHost silent;
  ASSERT_TRUE(silent.ok());
  std::string url = silent.url("/json");

  Call call;
  HttpClient::Limits limits = kQuick;
  limits.totalTimeout = 10;
  HttpClient::instance().get(url, "Get Response", record(call), limits);
  // Done well before the total timeout: the half-second connect timeout ended it. (The margin is
  // wide because a loaded machine, under the sanitizers, runs the frames slowly.)
  ASSERT_TRUE(framesUntil([&] { return call.calls > 0; }, 7s));
  EXPECT_FALSE(call.response.succeeded);
  EXPECT_EQ(call.response.status, 0);
  const std::string& why = call.response.error;
  // libcurl words a connect timeout one of three ways, depending on where the wait ended.
  EXPECT_TRUE(why.find("Failed to connect") != std::string::npos ||
              why.find("Connection timed out") != std::string::npos ||
              why.find("Connection timeout after") != std::string::npos)
      << why;
}

TEST_F(HttpTest, CallbacksMayStartRequestsThatCompleteAtALaterPump) {
  Call first, chained, network;
  HttpClient::instance().get("", "first", [&](const HttpResponse& r) {
    record(first)(r);
    HttpClient::instance().get("", "chained", record(chained));
    HttpClient::instance().get(server.url("/json"), "network", record(network));
  });
  ASSERT_TRUE(framesUntil([&] { return network.calls > 0 && chained.calls > 0; }));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(chained.calls, 1);
  EXPECT_GT(chained.frame, first.frame);
  EXPECT_TRUE(network.response.succeeded) << network.response.error;
  EXPECT_EQ(network.response.body, kJson);
}

TEST_F(HttpTest, CancelAllFromACallbackDropsTheRestWithoutCallingBack) {
  Call stalled, cancelling, later;
  HttpClient::instance().get(server.url("/stall"), "stalled", record(stalled), kQuick);
  ASSERT_TRUE(framesUntil([&] { return server.stalls() == 1; }));
  HttpClient::instance().get("", "cancelling", [&](const HttpResponse& r) {
    record(cancelling)(r);
    HttpClient::instance().cancelAll();
  });
  HttpClient::instance().get("", "later", record(later));  // finished in the same pump
  frames(1);
  EXPECT_EQ(cancelling.calls, 1);
  EXPECT_EQ(HttpClient::instance().pending(), 0u);
  // The stalled connection is closed, not merely forgotten.
  ASSERT_TRUE(framesUntil([&] { return server.hangUps() == 1; }));
  settle();
  EXPECT_EQ(stalled.calls, 0);
  EXPECT_EQ(later.calls, 0);
}

TEST_F(HttpTest, CancelDropsOneRequestWhereverItIsAndLeavesTheRest) {
  auto& http = HttpClient::instance();
  Call stalled, finished, cancelling, delivering, kept;
  HttpClient::Id onTheNetwork = http.get(server.url("/stall"), "stalled", record(stalled), kQuick);
  ASSERT_TRUE(framesUntil([&] { return server.stalls() == 1; }));
  HttpClient::Id waiting = http.get("", "finished", record(finished));  // done, not yet delivered
  HttpClient::Id inThePump = 0;  // delivered in the same pump, right after the canceller
  http.get("", "cancelling", [&](const HttpResponse& r) {
    record(cancelling)(r);
    http.cancel(inThePump);
  });
  inThePump = http.get("", "delivering", record(delivering));
  HttpClient::Id keptId = http.get(server.url("/json"), "kept", record(kept));
  EXPECT_NE(onTheNetwork, waiting);
  http.cancel(onTheNetwork);
  http.cancel(waiting);
  http.cancel(keptId + 1000);  // never issued
  EXPECT_EQ(http.pending(), 3u);
  ASSERT_TRUE(framesUntil([&] { return kept.calls > 0; }));
  // The stalled connection is closed, not merely forgotten, and not logged as failing.
  ASSERT_TRUE(framesUntil([&] { return server.hangUps() == 1; }));
  http.cancel(keptId);  // has called back already
  settle();
  EXPECT_EQ(stalled.calls, 0);
  EXPECT_EQ(finished.calls, 0);
  EXPECT_EQ(cancelling.calls, 1);
  EXPECT_EQ(delivering.calls, 0);
  EXPECT_EQ(kept.calls, 1);
  EXPECT_TRUE(kept.response.succeeded) << kept.response.error;
  EXPECT_EQ(failureLines(server.url("/stall")), 0);
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, DirectorResetDropsPendingRequests) {
  Call call;
  HttpClient::instance().get(server.url("/stall"), "Get Response", record(call), kQuick);
  ASSERT_TRUE(framesUntil([&] { return server.stalls() == 1; }));
  Director::instance().reset();
  EXPECT_EQ(HttpClient::instance().pending(), 0u);
  ASSERT_TRUE(framesUntil([&] { return server.hangUps() == 1; }));
  EXPECT_EQ(call.calls, 0);
}

}  // namespace
