#pragma once
// HTTP GET without threads of our own: requests run on a transport (libcurl's multi interface on
// the desktop, the browser's fetch in a page) that the director pumps once a frame. A pump never
// waits on the network, so a slow or silent server costs nothing but the request itself; every
// request ends, once, in its callback on the main thread, and a failure of any kind is a response
// with succeeded == false and a reason.
//
// Only http and https are spoken, and redirects are followed only to those two schemes.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/detail/httptransport.h"

namespace engine {

struct HttpResponse {
  std::string url, tag;
  bool succeeded = false;  // status 200 and a complete body within the cap
  long status = 0;         // 0 when no HTTP answer came
  std::string body;        // empty on failure
  std::string error;       // why it failed, for the log
};

// Outside HttpClient only so that `Limits limits = {}` can default it there.
struct HttpLimits {
  float connectTimeout = 4;  // seconds until the connection is up
  float totalTimeout = 10;   // seconds for the whole request; 0 for none
  size_t maxBody = 1 << 20;  // a longer body fails the request
  // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds fails.
  long lowSpeedBytes = 1;
  long lowSpeedSeconds = 5;
};

class HttpClient {
 public:
  static HttpClient& instance();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  using Done = std::function<void(const HttpResponse&)>;
  using Limits = HttpLimits;
  using Id = unsigned long;  // names one request for cancel(); never 0

  // Starts a GET; `done` runs exactly once, on the main thread, from a later pump(), unless the
  // request is cancelled first. An empty or malformed URL fails at that pump without touching
  // the network.
  Id get(const std::string& url, const std::string& tag, Done done, Limits limits = {});
  // Drops one request without calling back, whether it is still on the network or finished and
  // waiting for its pump (an owner going away). An id that has called back already is ignored.
  void cancel(Id id);
  // The director calls this once a frame; it never waits on the network. Callbacks may call
  // get() (the new request completes at a later pump), cancel() or cancelAll().
  void pump();
  // Drops every request without calling back (scene teardown, reset).
  void cancelAll();
  // Requests whose callback has not run yet.
  size_t pending() const;

 private:
  struct Request {  // one request on the transport
    Done done;
    HttpResponse response;
    size_t maxBody = 0;
  };
  struct Completion {
    Id id;
    Done done;
    HttpResponse response;
  };
  friend class Context;
  HttpClient();
  ~HttpClient();
  void fail(Id id, HttpResponse response, const std::string& why, Done done);
  void finish(HttpTransport::Finished& ended);

  std::unique_ptr<HttpTransport> transport_;
  std::map<Id, Request> running_;      // on the transport
  std::deque<Completion> ready_;       // finished, delivered by the next pump
  std::deque<Completion> delivering_;  // the callbacks of the pump under way
  bool pumping_ = false;
  Id lastId_ = 0;
};

}  // namespace engine
