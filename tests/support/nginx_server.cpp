/*
 * Runs a real nginx on a loopback port to serve a folder to tests. Start writes a configuration
 * into a temporary prefix, forks the server and returns once a connection succeeds. Stop ends the
 * process, and the destructor then removes the prefix. The members port_, pid_ and prefix_ carry
 * the state between these calls.
 */
#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/engine_test.h"

namespace skyloft::testing {

// Port 0 lets the kernel pick a free port, which getsockname then reports. The socket is closed
// before nginx binds, so another process may take the port in between; Start copes by trying again
// with a new one.
int FreeLoopbackPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

bool CanConnect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

std::string NginxServer::Executable() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

NginxServer::NginxServer(std::string root) : root_(std::move(root)) {}

NginxServer::~NginxServer() {
  // The server has to be gone first, as its logs and temporary files live in the prefix.
  Stop();
  if (!prefix_.empty()) RemoveTree(prefix_);
}

void NginxServer::Start() {
  const std::string exe = Executable();
  if (exe.empty()) throw std::runtime_error("nginx is not installed (scripts/install-deps installs nginx-light)");
  prefix_ = MakeTempDir("skyloft-nginx");
  std::string lastError;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    // One process that serves itself (no master, so no workers that drop to
    // another user), everything below the temporary prefix.
    std::ofstream conf(prefix_ + "/nginx.conf");
    // With daemon off nginx stays the forked child itself, so pid_ names the server, and waitpid
    // and kill act on it.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << prefix_ << "/nginx.pid;\n"
         << "error_log " << prefix_ << "/error.log warn;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  access_log off;\n"
         << "  client_body_temp_path " << prefix_ << "/body;\n"
         << "  proxy_temp_path " << prefix_ << "/proxy;\n"
         << "  fastcgi_temp_path " << prefix_ << "/fastcgi;\n"
         << "  uwsgi_temp_path " << prefix_ << "/uwsgi;\n"
         << "  scgi_temp_path " << prefix_ << "/scgi;\n"
         << "  sendfile on;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << (certificate_.empty() ? "" : " ssl") << ";\n";
    if (!certificate_.empty()) {
      conf << "    ssl_certificate " << certificate_ << ";\n"
           << "    ssl_certificate_key " << key_ << ";\n";
    }
    conf
         << "    root " << root_ << ";\n"
         << "    location / { }\n"
         << "  }\n"
         << "}\n";
    conf.close();
    pid_t pid = ::fork();
    if (pid == 0) {
      // Only the child runs this block. Should execl return, _exit ends the child without running
      // the test program's exit handlers.
      std::string errLog = prefix_ + "/stderr.log";
      FILE* f = std::freopen(errLog.c_str(), "w", stderr);
      (void)f;
      ::execl(exe.c_str(), exe.c_str(), "-p", prefix_.c_str(), "-e", (prefix_ + "/error.log").c_str(), "-c",
              (prefix_ + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_ = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (CanConnect(port_)) return;
      int status = 0;
      // The child has already exited, for instance because its port was taken. It is now reaped,
      // so pid_ is cleared to keep Stop from signalling a number that may since belong to another
      // process.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream err(prefix_ + "/error.log");
    std::stringstream ss;
    ss << err.rdbuf();
    lastError = ss.str();
    Stop();
  }
  throw std::runtime_error("nginx did not start: " + lastError);
}

void NginxServer::Stop() {
  // The guard lets Stop be called again after the server has ended, and keeps -1 away from kill,
  // where it would mean every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the child still runs; once 5 seconds have passed, SIGKILL ends it and
    // the blocking waitpid reaps it.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }
}

}  // namespace skyloft::testing
