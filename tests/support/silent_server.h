// A loopback server that takes connections and never sends a byte: the
// network that goes silent. The kernel completes the connections from its
// backlog; nothing is ever read or written.
#pragma once

#include <string>

namespace skyloft::testing {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return "http://" + Address() + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace skyloft::testing
