// nginx serving a folder on a free loopback port, started by a test as an
// ordinary process with its own temporary prefix and configuration, and
// stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace skyloft::testing {

class NginxServer {
 public:
  // The nginx executable, or empty when it is not installed.
  static std::string Executable();

  explicit NginxServer(std::string root);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Serves over TLS with this certificate and key (PEM files); before Start.
  void UseTls(std::string certificate, std::string key) {
    certificate_ = std::move(certificate);
    key_ = std::move(key);
  }
  std::string BaseUrl() const {
    return (certificate_.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port_);
  }

  // Starts nginx and waits until it accepts connections; throws with
  // nginx's own error output when it does not come up.
  void Start();
  void Stop();
  int Port() const { return port_; }

 private:
  std::string root_;
  std::string certificate_, key_;
  std::string prefix_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A port that was free a moment ago on 127.0.0.1.
int FreeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port.
bool CanConnect(int port);

}  // namespace skyloft::testing
