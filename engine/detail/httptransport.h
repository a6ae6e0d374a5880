#pragma once
// What carries HTTP GETs for HttpClient: libcurl on the desktop, the browser's fetch in a page.
// A transport only moves bytes and reports how each request ended; HttpClient owns the callbacks,
// their order, the status check and the logging, so both behave the same to the game.
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpLimits;

class HttpTransport {
 public:
  using Id = unsigned long;
  struct Finished {
    Id id = 0;
    long status = 0;        // 0 when no HTTP answer came
    std::string body;       // what arrived (complete only without error and overflow)
    std::string error;      // why the transfer failed; empty when it completed
    bool overflow = false;  // the body outgrew limits.maxBody and the transfer was stopped
  };

  virtual ~HttpTransport() = default;
  // Puts one GET on the network; false with the reason when it cannot even start (a malformed
  // URL, no resources). Never waits.
  virtual bool start(Id id, const std::string& url, const HttpLimits& limits, std::string& why) = 0;
  // Moves the transfers along and appends those that have ended, each once. Never waits.
  virtual void collect(std::vector<Finished>& ended) = 0;
  // Stops one transfer; it is never reported. Unknown ids are ignored.
  virtual void drop(Id id) = 0;
};

// The build's transport: libcurl's on the desktop (http_curl.cpp), the browser's fetch in a page
// (http_fetch.cpp). Null leaves every request failing at its pump.
std::unique_ptr<HttpTransport> makeHttpTransport();

}  // namespace engine
