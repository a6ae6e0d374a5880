/*
 * Starts GETs on a transport and hands each outcome to its callback from pump(). A request waits
 * in running_ until the transport reports it, passes through finish() into ready_, and is called
 * back once pump() has swapped ready_ into delivering_. A request that cannot start skips running_
 * and goes through fail() straight to ready_, so its callback also waits for a pump instead of
 * running inside get().
 */
#include "engine/http.h"

#include <vector>

#include "engine/log.h"
#include "engine/observer.h"

namespace engine {

HttpClient::HttpClient() : transport_(makeHttpTransport()) {}

HttpClient::~HttpClient() {
  cancelAll();
}

HttpClient::Id HttpClient::get(const std::string& url, const std::string& tag, Done done,
                               Limits limits) {
  observe("http", url, tag);
  // Counting up before use makes the first id 1, which keeps 0 free.
  Id id = ++lastId_;
  HttpResponse response;
  response.url = url;
  response.tag = tag;
  std::string why = url.empty() ? "empty URL" : "";
  if (why.empty() && !transport_) why = "no way to reach the network here";
  if (why.empty() && !transport_->start(id, url, limits, why)) {
    if (why.empty()) why = "cannot start the transfer";
  }
  if (!why.empty()) {
    fail(id, std::move(response), why, std::move(done));
    return id;
  }
  running_[id] = Request{std::move(done), std::move(response), limits.maxBody};
  return id;
}

void HttpClient::pump() {
  if (pumping_) return;  // a callback pumping again would deliver out of order
  pumping_ = true;
  if (!running_.empty() && transport_) {
    std::vector<HttpTransport::Finished> ended;
    transport_->collect(ended);
    for (auto& e : ended)
      finish(e);
  }
  // Only what finished before this pump: a request started by a callback waits for the next.
  delivering_.swap(ready_);
  while (!delivering_.empty()) {
    // Moved out and popped before the call, so a callback that cancels requests cannot destroy the
    // completion it is running from.
    Completion c = std::move(delivering_.front());
    delivering_.pop_front();
    if (c.done) c.done(c.response);
  }
  pumping_ = false;
}

void HttpClient::finish(HttpTransport::Finished& ended) {
  auto it = running_.find(ended.id);
  if (it == running_.end()) return;
  Request request = std::move(it->second);
  running_.erase(it);
  HttpResponse& r = request.response;
  r.status = ended.status;
  std::string why;
  // Overflow comes first because a transport that stops an oversized body may report an error as
  // well, and the cap is the real reason. A body of exactly maxBody bytes still passes.
  if (ended.overflow || ended.body.size() > request.maxBody) {
    why = "body over " + std::to_string(request.maxBody) + " bytes";
  } else if (!ended.error.empty()) {
    why = ended.error;
  } else if (r.status != 200) {
    why = "HTTP status " + std::to_string(r.status);
  }
  // The status stays in the failed response, so a 404 can be told from no answer at all, which
  // leaves 0.
  if (!why.empty()) return fail(ended.id, std::move(r), why, std::move(request.done));
  r.succeeded = true;
  r.body = std::move(ended.body);
  ready_.push_back({ended.id, std::move(request.done), std::move(r)});
}

void HttpClient::fail(Id id, HttpResponse response, const std::string& why, Done done) {
  response.succeeded = false;
  response.body.clear();
  response.error = why;
  log("http: GET %s (%s) failed: %s", response.url.c_str(), response.tag.c_str(), why.c_str());
  ready_.push_back({id, std::move(done), std::move(response)});
}

void HttpClient::cancel(Id id) {
  if (running_.erase(id) > 0) {
    if (transport_) transport_->drop(id);
    return;
  }
  // A pump delivering right now takes its next completion from the front each time, so taking
  // one out of the middle here is safe.
  auto same = [id](const Completion& c) { return c.id == id; };
  std::erase_if(ready_, same);
  std::erase_if(delivering_, same);
}

void HttpClient::cancelAll() {
  for (auto& [id, request] : running_)
    if (transport_) transport_->drop(id);
  running_.clear();
  ready_.clear();
  delivering_.clear();
}

size_t HttpClient::pending() const {
  // Inside a callback, its own completion has already left delivering_ and is not counted.
  return running_.size() + ready_.size() + delivering_.size();
}

}  // namespace engine
