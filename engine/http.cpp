#include "engine/http.h"

#include <curl/curl.h>

#include <cmath>

#include "engine/log.h"
#include "engine/observer.h"

namespace engine {

struct HttpClient::Transfer {
  Id id = 0;
  Done done;
  HttpResponse response;
  size_t maxBody = 0;
  bool overflow = false;
  char error[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr const char* kSchemes = "http,https";
constexpr long kMaxRedirects = 5;

long millis(float seconds) {
  return seconds > 0 ? std::lround(seconds * 1000) : 0;
}

// Rejects what libcurl would refuse anyway, before any handle exists, and also a URL without a
// scheme, which libcurl would otherwise guess to be http and look up as a host name.
std::string urlProblem(const std::string& url) {
  if (url.empty()) return "empty URL";
  CURLU* parsed = curl_url();
  if (!parsed) return "out of memory";
  CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  curl_url_cleanup(parsed);
  if (rc == CURLUE_OK) return "";
  return std::string("malformed URL: ") + curl_url_strerror(rc);
}

}  // namespace

HttpClient& HttpClient::instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() {
  // The only libcurl user in the process, so its one global set-up lives here.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  cancelAll();
  if (multi_) curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

size_t HttpClient::onBody(char* data, size_t size, size_t count, void* transfer) {
  auto* t = static_cast<Transfer*>(transfer);
  size_t n = size * count;
  if (t->response.body.size() + n > t->maxBody) {
    t->overflow = true;
    return 0;  // anything short of n makes libcurl abort the transfer
  }
  t->response.body.append(data, n);
  return n;
}

HttpClient::Id HttpClient::get(const std::string& url, const std::string& tag, Done done,
                               Limits limits) {
  observe("http", url, tag);
  Id id = ++lastId_;
  HttpResponse response;
  response.url = url;
  response.tag = tag;
  std::string problem = urlProblem(url);
  if (!problem.empty()) {
    fail(id, std::move(response), problem, std::move(done));
    return id;
  }
  CURL* easy = multi_ ? curl_easy_init() : nullptr;
  if (!easy) {
    fail(id, std::move(response), "cannot create a transfer", std::move(done));
    return id;
  }

  auto t = std::make_unique<Transfer>();
  t->id = id;
  t->done = std::move(done);
  t->response = std::move(response);
  t->maxBody = limits.maxBody;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // no alarms for timeouts: signals are the host's
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kSchemes);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kSchemes);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, millis(limits.connectTimeout));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, millis(limits.totalTimeout));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    fail(id, std::move(t->response), "cannot start the transfer", std::move(t->done));
    return id;
  }
  running_[easy] = std::move(t);
  return id;
}

void HttpClient::pump() {
  if (pumping_) return;  // a callback pumping again would deliver out of order
  pumping_ = true;
  if (!running_.empty()) {
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    collectFinished();
  }
  // Only what finished before this pump: a request started by a callback waits for the next.
  delivering_.swap(ready_);
  while (!delivering_.empty()) {
    Completion c = std::move(delivering_.front());
    delivering_.pop_front();
    if (c.done) c.done(c.response);
  }
  pumping_ = false;
}

void HttpClient::collectFinished() {
  int queued = 0;
  while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
    if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
  }
}

void HttpClient::finish(void* easy, int code) {
  auto it = running_.find(easy);
  if (it == running_.end()) return;
  std::unique_ptr<Transfer> t = std::move(it->second);
  running_.erase(it);
  HttpResponse& r = t->response;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
  drop(easy);

  std::string why;
  if (t->overflow) {
    why = "body over " + std::to_string(t->maxBody) + " bytes";
  } else if (code != CURLE_OK) {
    why = curl_easy_strerror(static_cast<CURLcode>(code));
    if (t->error[0]) why += std::string(": ") + t->error;
  } else if (r.status != 200) {
    why = "HTTP status " + std::to_string(r.status);
  }
  if (!why.empty()) return fail(t->id, std::move(r), why, std::move(t->done));
  r.succeeded = true;
  ready_.push_back({t->id, std::move(t->done), std::move(r)});
}

void HttpClient::fail(Id id, HttpResponse response, const std::string& why, Done done) {
  response.succeeded = false;
  response.body.clear();
  response.error = why;
  log("http: GET %s (%s) failed: %s", response.url.c_str(), response.tag.c_str(), why.c_str());
  ready_.push_back({id, std::move(done), std::move(response)});
}

void HttpClient::drop(void* easy) {
  curl_multi_remove_handle(multi_, easy);
  curl_easy_cleanup(easy);
}

void HttpClient::cancel(Id id) {
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->second->id == id) {
      drop(it->first);
      running_.erase(it);
      return;
    }
  }
  // A pump delivering right now takes its next completion from the front each time, so taking
  // one out of the middle here is safe.
  auto same = [id](const Completion& c) { return c.id == id; };
  std::erase_if(ready_, same);
  std::erase_if(delivering_, same);
}

void HttpClient::cancelAll() {
  for (auto& [easy, transfer] : running_)
    drop(easy);
  running_.clear();
  ready_.clear();
  delivering_.clear();
}

size_t HttpClient::pending() const {
  return running_.size() + ready_.size() + delivering_.size();
}

}  // namespace engine
