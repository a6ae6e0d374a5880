#pragma once
// A real HTTP server on 127.0.0.1 for tests of code that fetches over the network. A handler
// answers each request, given the connection and the request's path; every connection has a
// thread of its own, so a handler that stalls or drips holds up no other request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

// A TCP socket bound to 127.0.0.1 on a port the system picks; listening when backlog >= 0.
inline int loopbackSocket(int backlog, int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      (backlog >= 0 && listen(fd, backlog) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A whole HTTP/1.1 answer that closes the connection.
inline std::string answer(const std::string& status, const std::string& body,
                          const std::string& headers = "") {
  return "HTTP/1.1 " + status +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         headers + "\r\n" + body;
}

// A listener whose accept queue is full and never drained: further connection attempts go
// unanswered, which is what a silent host looks like to a client's connect timeout. Owns its
// sockets.
class SilentHost {
 public:
  SilentHost() {
    listen_ = loopbackSocket(0, &port_);
    for (int i = 0; listen_ >= 0 && i < 2; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~SilentHost() {
    for (int fd : fillers_)
      close(fd);
    if (listen_ >= 0) close(listen_);
  }
  SilentHost(const SilentHost&) = delete;
  SilentHost& operator=(const SilentHost&) = delete;
  bool ok() const { return listen_ >= 0; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int listen_ = -1, port_ = 0;
  std::vector<int> fillers_;
};

class LoopbackServer {
 public:
  // Called on the connection's own thread; the connection is closed once it returns.
  using Handler = std::function<void(LoopbackServer& server, int fd, const std::string& path)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = loopbackSocket(16, &port_);
    if (listen_ >= 0) acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_)
      t.join();
    if (listen_ >= 0) close(listen_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return listen_ >= 0; }
  bool stopping() const { return stop_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Waits up to `limit` for the client to hang up; false when it is still there.
  bool hungUp(int fd, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      char c;
      if (recv(fd, &c, 1, 0) <= 0) return true;
    }
    return false;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // The path of a GET request (without its query), or "" for anything else.
  std::string readPath(int fd) {
    std::string request;
    while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      char buf[512];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return "";
      request.append(buf, static_cast<size_t>(n));
    }
    size_t start = request.find(' ') + 1, end = request.find_first_of(" ?", start);
    return request.compare(0, 4, "GET ") == 0 ? request.substr(start, end - start) : "";
  }

  void serve(int fd) {
    handler_(*this, fd, readPath(fd));
    close(fd);
  }

  Handler handler_;
  int listen_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // only the acceptor touches it until the join
};

}  // namespace testnet
