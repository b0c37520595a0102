/*
 * Answers each request head on a loopback port with whatever the script callback returns. The
 * constructor starts one accept thread in Serve, which gives each connection its own thread in
 * Handle. Those threads share the request log, the reply count and the release flag under mu_, and
 * cv_ wakes both held replies and WaitForReplies. Waits for input are 20 ms polls, so a set stop_
 * is noticed without closing sockets from outside.
 */
#include "support/scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace skyloft::testing {

std::string StatusHead(const std::string& statusLine, const std::vector<std::string>& headers) {
  std::string head = statusLine + "\r\n";
  for (auto& h : headers) head += h + "\r\n";
  return head + "\r\n";
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays zero, so the kernel picks a free one at bind and getsockname reads it back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    throw std::runtime_error("scripted server: cannot listen on loopback");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  stop_ = true;
  // Wakes handlers parked on a held body. It takes mu_ after stop_ is set, so a handler about to
  // sleep can't miss the wake-up.
  Release();
  // The accept thread goes first: Serve appends to connections_ without a lock, so the list is
  // walked once that thread has ended.
  if (thread_.joinable()) thread_.join();
  for (auto& t : connections_) t.join();
  ::close(listenFd_);
}

std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

size_t ScriptedHttpServer::CountOf(const std::string& method) const {
  std::lock_guard lock(mu_);
  return std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.method == method; });
}

bool ScriptedHttpServer::WaitForReplies(size_t n, double seconds) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return replied_ >= n; });
}

void ScriptedHttpServer::Release() {
  {
    std::lock_guard lock(mu_);
    // Stays set, so later replies with holdAfter don't pause either.
    released_ = true;
  }
  cv_.notify_all();
}

void ScriptedHttpServer::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    connections_.emplace_back([this, fd] { Handle(fd); });
  }
}

namespace {
bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // A client that hung up gives an error here instead of a SIGPIPE that would end the test
    // process.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

void ScriptedHttpServer::Handle(int fd) {
  std::string buffer;
  while (!stop_) {
    // Read one request head (requests here carry no body).
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (stop_) break;
      if (::poll(&p, 1, 20) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<size_t>(n));
    }
    // The inner loop may have stopped without a full head, leaving end at npos.
    if (stop_) break;
    std::string head = buffer.substr(0, end);
    // Bytes past the blank line stay for the next request on this connection.
    buffer.erase(0, end + 4);
    Request req;
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        req.headers[name] = line.substr(v);
      }
      pos = e + 2;
    }
    {
      std::lock_guard lock(mu_);
      requests_.push_back(req);
    }
    // Runs without mu_, so the script may itself call Requests() or Release(); separate
    // connections can run it at the same time.
    Reply reply = script_(req);
    bool ok = SendAll(fd, reply.head.data(), reply.head.size());
    if (ok && req.method != "HEAD") {
      // With a 10-byte body, cutAfter 6 and holdAfter 4, 4 bytes go out, 2 more follow Release(),
      // then the connection closes.
      size_t limit = std::min(reply.cutAfter, reply.body.size());
      size_t held = std::min(reply.holdAfter, limit);
      ok = SendAll(fd, reply.body.data(), held);
      if (ok && held < limit) {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return released_ || stop_.load(); });
        lock.unlock();
        ok = !stop_ && SendAll(fd, reply.body.data() + held, limit - held);
      }
      if (reply.cutAfter != std::string::npos) ok = false;
    }
    {
      // Cut replies and failed sends are counted too.
      std::lock_guard lock(mu_);
      ++replied_;
    }
    cv_.notify_all();
    if (!ok) break;
  }
  ::close(fd);
}

}  // namespace skyloft::testing
