// The content server that the demo and the tests download from: serves the
// files of one folder over HTTP on loopback, with HEAD, GET and single byte
// ranges, and can hold each transfer to a rate so progress bars move.
//
//   ContentServer server({.root = dir});
//   server.Start();                       // picks a free port
//   auto url = server.BaseUrl() + "/packages/a.apk";
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skyloft::sim {

struct ContentServerOptions {
  std::string root;   // the folder served
  int port = 0;       // 0: a free port
  int64_t rate = 0;   // bytes per second per transfer; 0: as fast as possible
  // One line per request; none when null.
  std::function<void(const std::string& line)> log;
};

class ContentServer {
 public:
  explicit ContentServer(ContentServerOptions options);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own. Throws when the folder
  // does not exist or the port cannot be bound.
  void Start();
  void Stop();

  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int64_t RequestCount() const { return requests_.load(); }

 private:
  struct Impl;
  ContentServerOptions options_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::atomic<int64_t> requests_{0};
};

// What the Range header of a request asks for, for a file of `length` bytes.
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
  int64_t first = 0;
  int64_t last = 0;  // inclusive
};
// A single range "bytes=A-B", "bytes=A-" or "bytes=-N"; an end past the last
// byte is clamped to it. Several ranges or a malformed header: the whole file.
ByteRange ParseRangeHeader(const std::string& header, int64_t length);

}  // namespace skyloft::sim
