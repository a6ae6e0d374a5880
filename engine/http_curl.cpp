// HTTP on libcurl's multi interface: every transfer moves only when collect() is called, and
// collect() never waits on the network.
#include <curl/curl.h>

#include <cmath>
#include <map>

#include "engine/detail/httptransport.h"
#include "engine/http.h"

namespace engine {

namespace {

constexpr const char* kSchemes = "http,https";
constexpr long kMaxRedirects = 5;

long millis(float seconds) {
  return seconds > 0 ? std::lround(seconds * 1000) : 0;
}

// Rejects what libcurl would refuse anyway, before any handle exists, and also a URL without a
// scheme, which libcurl would otherwise guess to be http and look up as a host name.
std::string urlProblem(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return "out of memory";
  CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  curl_url_cleanup(parsed);
  if (rc == CURLUE_OK) return "";
  return std::string("malformed URL: ") + curl_url_strerror(rc);
}

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    // The only libcurl user in the process, so its one global set-up lives here.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    while (!transfers_.empty())
      drop(transfers_.begin()->second.id);
    if (multi_) curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

  bool start(Id id, const std::string& url, const HttpLimits& limits, std::string& why) override {
    why = urlProblem(url);
    if (!why.empty()) return false;
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
      why = "cannot create a transfer";
      return false;
    }
    Transfer& t = transfers_[easy];
    t.id = id;
    t.maxBody = limits.maxBody;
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
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransport::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      transfers_.erase(easy);
      curl_easy_cleanup(easy);
      why = "cannot start the transfer";
      return false;
    }
    return true;
  }

  void collect(std::vector<Finished>& ended) override {
    if (transfers_.empty()) return;
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
      if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result, ended);
    }
  }

  void drop(Id id) override {
    for (auto& [easy, t] : transfers_) {
      if (t.id == id) return remove(easy);
    }
  }

 private:
  struct Transfer {
    Id id = 0;
    size_t maxBody = 0;
    bool overflow = false;
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
  };

  static size_t onBody(char* data, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
      t->overflow = true;
      return 0;  // anything short of n makes libcurl abort the transfer
    }
    t->body.append(data, n);
    return n;
  }

  void finish(CURL* easy, CURLcode code, std::vector<Finished>& ended) {
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) return;
    Transfer& t = it->second;
    Finished f;
    f.id = t.id;
    f.overflow = t.overflow;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &f.status);
    if (code != CURLE_OK) {
      f.error = curl_easy_strerror(code);
      if (t.error[0]) f.error += std::string(": ") + t.error;
    }
    f.body = std::move(t.body);
    ended.push_back(std::move(f));
    remove(easy);
  }

  void remove(CURL* easy) {
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    transfers_.erase(easy);
  }

  CURLM* multi_ = nullptr;
  // std::map: a transfer's address is handed to libcurl and must not move.
  std::map<CURL*, Transfer> transfers_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() {
  return std::make_unique<CurlTransport>();
}

}  // namespace engine
