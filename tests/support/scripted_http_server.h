// A loopback HTTP server whose replies a test writes byte by byte, for the
// servers that misbehave: wrong lengths, ranges that start elsewhere,
// connections cut in the middle of a body, replies held back.
//
//   ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
//     ScriptedHttpServer::Reply reply;
//     reply.head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
//     reply.body = "hello";
//     return reply;
//   });
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skyloft::testing {

class ScriptedHttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string Header(const std::string& lowerName) const {
      auto it = headers.find(lowerName);
      return it == headers.end() ? std::string() : it->second;
    }
  };
  struct Reply {
    std::string head;  // status line and headers, with the blank line
    std::string body;
    // Send only this many bytes of the body, then close the connection.
    size_t cutAfter = std::string::npos;
    // Send this many bytes of the body, then wait for Release() before the rest.
    size_t holdAfter = std::string::npos;
  };
  using Script = std::function<Reply(const Request&)>;

  explicit ScriptedHttpServer(Script script);
  ~ScriptedHttpServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The requests received so far.
  std::vector<Request> Requests() const;
  size_t CountOf(const std::string& method) const;
  // Waits (up to `seconds`) until `n` requests have been answered in full.
  bool WaitForReplies(size_t n, double seconds = 10) const;
  // Lets held replies go on.
  void Release();

 private:
  void Serve();
  void Handle(int fd);

  Script script_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Request> requests_;
  size_t replied_ = 0;
  bool released_ = false;
};

// Common replies.
std::string StatusHead(const std::string& statusLine, const std::vector<std::string>& headers);

}  // namespace skyloft::testing
