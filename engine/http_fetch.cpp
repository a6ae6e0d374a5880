// HTTP through the browser's (or Node's) fetch. The JavaScript side runs each request and keeps
// its outcome in a table; collect() only looks at that table, so it never waits, and a request
// that the game dropped is aborted there. The limits are kept with timers: no whole body within
// the total timeout, or no bytes of the body for the stall time, ends the request; a body over
// the cap is stopped as it arrives. fetch shows nothing before an answer's headers, so a server
// that is slow to answer cannot be told from one that is slow to accept the connection: the
// connect timeout applies only when there is no total timeout.
//
// A page may only read answers from another origin that allow it (CORS): a promotion server on
// another host must send Access-Control-Allow-Origin, or every request fails as a network error.
#include <emscripten.h>

#include <map>
#include <string>

#include "engine/detail/httptransport.h"
#include "engine/http.h"

// clang-format off
EM_JS(void, atelier_fetch_start, (double id, const char* address, double connectMs,
                                 double totalMs, double maxBody, double stallMs), {
  var jobs = Module.atelierFetches || (Module.atelierFetches = new Map());
  var url = UTF8ToString(address);
  var controller = new AbortController();
  var job = {done: false, status: 0, body: null, error: "", overflow: false};
  var connectTimer = null, totalTimer = null, stallTimer = null;
  function stopTimers() {
    [connectTimer, totalTimer, stallTimer].forEach(function(t) { if (t !== null) clearTimeout(t); });
  }
  function end(error) {
    if (job.done) return;
    job.done = true;
    job.error = error;
    stopTimers();
    if (error) controller.abort();
  }
  function seconds(ms) { return ms / 1000 + " s"; }
  if (connectMs > 0 && !(totalMs > 0)) connectTimer = setTimeout(function() { end("no answer within " + seconds(connectMs)); }, connectMs);
  if (totalMs > 0) totalTimer = setTimeout(function() { end("not complete within " + seconds(totalMs)); }, totalMs);
  function alive() {
    if (stallTimer !== null) clearTimeout(stallTimer);
    if (stallMs > 0) stallTimer = setTimeout(function() { end("no data for " + seconds(stallMs)); }, stallMs);
  }
  job.abort = function() { end("dropped"); };
  jobs.set(id, job);
  fetch(url, {signal: controller.signal, redirect: "follow", credentials: "omit", cache: "no-store"})
    .then(function(response) {
      if (job.done) return;
      job.status = response.status;
      if (connectTimer !== null) clearTimeout(connectTimer);
      connectTimer = null;
      var landed = (response.url || url).toLowerCase();
      if (landed.indexOf("http:") !== 0 && landed.indexOf("https:") !== 0) return end("redirected off the web");
      var reader = response.body ? response.body.getReader() : null;
      var parts = [];
      var size = 0;
      function finish() {
        var body = new Uint8Array(size);
        var at = 0;
        parts.forEach(function(p) { body.set(p, at); at += p.length; });
        job.body = body;
        end("");
      }
      if (!reader) return finish();
      alive();
      function next() {
        return reader.read().then(function(chunk) {
          if (job.done) return;
          if (chunk.done) return finish();
          size += chunk.value.length;
          if (size > maxBody) {
            job.overflow = true;
            return end("body too long");
          }
          parts.push(chunk.value);
          alive();
          return next();
        });
      }
      return next();
    })
    .catch(function(e) {
      end("network error (" + (e && e.message ? e.message : e) +
          "; a server of another origin must allow this page with CORS)");
    });
});

EM_JS(int, atelier_fetch_done, (double id), {
  var job = Module.atelierFetches && Module.atelierFetches.get(id);
  return job && job.done ? 1 : 0;
});

EM_JS(int, atelier_fetch_status, (double id), {
  return Module.atelierFetches.get(id).status;
});

EM_JS(int, atelier_fetch_overflow, (double id), {
  return Module.atelierFetches.get(id).overflow ? 1 : 0;
});

EM_JS(int, atelier_fetch_size, (double id), {
  var job = Module.atelierFetches.get(id);
  return job.body ? job.body.length : 0;
});

EM_JS(void, atelier_fetch_copy, (double id, char* to), {
  var job = Module.atelierFetches.get(id);
  if (job.body) HEAPU8.set(job.body, to);
});

EM_JS(void, atelier_fetch_error, (double id, char* to, int size), {
  stringToUTF8(Module.atelierFetches.get(id).error, to, size);
});

EM_JS(void, atelier_fetch_forget, (double id), {
  var jobs = Module.atelierFetches;
  var job = jobs && jobs.get(id);
  if (!job) return;
  if (!job.done) job.abort();
  jobs.delete(id);
});
// clang-format on

namespace engine {

namespace {

double ms(float seconds) {
  return seconds > 0 ? seconds * 1000.0 : 0;
}

// What fetch would misread or refuse: only http and https with a host, and nothing that is not
// a plain printable character.
std::string urlProblem(const std::string& url) {
  std::string lower;
  for (unsigned char c : url) {
    if (c <= ' ' || c >= 0x7f) return "malformed URL: a blank or a control character in it";
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  for (const char* scheme : {"http://", "https://"}) {
    std::string s = scheme;
    if (lower.rfind(s, 0) != 0) continue;
    size_t host = s.size();
    size_t end = lower.find_first_of("/?#", host);
    if ((end == std::string::npos ? lower.size() : end) == host) return "malformed URL: no host";
    return "";
  }
  return "malformed URL: only http and https are spoken";
}

class FetchTransport final : public HttpTransport {
 public:
  ~FetchTransport() override {
    for (auto& [id, running] : running_)
      atelier_fetch_forget(id);
  }

  bool start(Id id, const std::string& url, const HttpLimits& limits, std::string& why) override {
    why = urlProblem(url);
    if (!why.empty()) return false;
    double stall = limits.lowSpeedBytes > 0 ? ms(static_cast<float>(limits.lowSpeedSeconds)) : 0;
    atelier_fetch_start(id, url.c_str(), ms(limits.connectTimeout), ms(limits.totalTimeout),
                        static_cast<double>(limits.maxBody), stall);
    running_[id] = true;
    return true;
  }

  void collect(std::vector<Finished>& ended) override {
    for (auto it = running_.begin(); it != running_.end();) {
      Id id = it->first;
      if (!atelier_fetch_done(id)) {
        ++it;
        continue;
      }
      Finished f;
      f.id = id;
      f.status = atelier_fetch_status(id);
      f.overflow = atelier_fetch_overflow(id) != 0;
      f.body.resize(static_cast<size_t>(atelier_fetch_size(id)));
      if (!f.body.empty()) atelier_fetch_copy(id, f.body.data());
      char error[512] = {};
      atelier_fetch_error(id, error, sizeof error);
      f.error = error;
      atelier_fetch_forget(id);
      it = running_.erase(it);
      ended.push_back(std::move(f));
    }
  }

  void drop(Id id) override {
    if (running_.erase(id)) atelier_fetch_forget(id);
  }

 private:
  std::map<Id, bool> running_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() {
  return std::make_unique<FetchTransport>();
}

}  // namespace engine
