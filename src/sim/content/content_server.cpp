#include "sim/content/content_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

namespace skyloft::sim {

namespace fsys = std::filesystem;

namespace {

std::optional<int64_t> ParseNumber(std::string_view s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// An open file shared by the response that streams it.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The file under `root` that a request path names, or none. Every part of
// the path must stay below the root, also after symbolic links are followed.
std::optional<fsys::path> Resolve(const fsys::path& root, const std::string& requestPath) {
  if (requestPath.empty() || requestPath[0] != '/') return std::nullopt;
  if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos) return std::nullopt;
  fsys::path rel = fsys::path(requestPath.substr(1)).lexically_normal();
  if (rel.empty()) return std::nullopt;
  for (auto& part : rel) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  fsys::path full = fsys::canonical(root / rel, ec);
  if (ec) return std::nullopt;
  auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (r != root.end()) return std::nullopt;
  if (!fsys::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

}  // namespace

ByteRange ParseRangeHeader(const std::string& header, int64_t length) {
  ByteRange whole;
  std::string_view s = header;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.substr(0, 6) != "bytes=") return whole;
  s.remove_prefix(6);
  if (s.find(',') != std::string_view::npos) return whole;
  auto dash = s.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view a = s.substr(0, dash), b = s.substr(dash + 1);
  ByteRange r;
  r.kind = ByteRange::Kind::Part;
  if (a.empty()) {
    auto n = ParseNumber(b);
    if (!n) return whole;
    if (*n == 0 || length == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    r.first = std::max<int64_t>(0, length - *n);
    r.last = length - 1;
    return r;
  }
  auto first = ParseNumber(a);
  if (!first) return whole;
  std::optional<int64_t> last;
  if (!b.empty()) {
    last = ParseNumber(b);
    if (!last || *last < *first) return whole;
  }
  if (*first >= length) return {ByteRange::Kind::Unsatisfiable, 0, 0};
  r.first = *first;
  r.last = last ? std::min(*last, length - 1) : length - 1;
  return r;
}

struct ContentServer::Impl {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  fsys::path root;
};

ContentServer::ContentServer(ContentServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { Stop(); }

void ContentServer::Start() {
  if (impl_) return;
  std::error_code ec;
  fsys::path root = fsys::canonical(options_.root, ec);
  if (ec || !fsys::is_directory(root)) throw std::runtime_error("cannot serve " + options_.root + ": no such folder");
  impl_ = std::make_unique<Impl>();
  impl_->root = root;
  Impl* impl = impl_.get();
  const int64_t rate = options_.rate;

  auto handler = [this, impl, rate](const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    // This server answers ranges itself; the library's own range handling
    // would apply them a second time.
    const std::string rangeHeader = req.get_header_value("Range");
    const_cast<httplib::Request&>(req).ranges.clear();

    auto path = Resolve(impl->root, req.path);
    auto file = std::make_shared<OpenFile>();
    if (path) file->fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (!path || file->fd < 0) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain");
      return;
    }
    const int64_t length = static_cast<int64_t>(fsys::file_size(*path));
    res.set_header("Accept-Ranges", "bytes");
    int64_t first = 0, count = length;
    ByteRange range = rangeHeader.empty() ? ByteRange{} : ParseRangeHeader(rangeHeader, length);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(length));
      res.set_content("Range Not Satisfiable\n", "text/plain");
      return;
    }
    if (range.kind == ByteRange::Kind::Part) {
      res.status = 206;
      first = range.first;
      count = range.last - range.first + 1;
      res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                          std::to_string(length));
    } else {
      res.status = 200;
    }
    if (count == 0) {
      // An empty file: a plain empty body with Content-Length 0.
      res.set_content("", "application/octet-stream");
      return;
    }
    auto started = std::chrono::steady_clock::now();
    res.set_content_provider(
        static_cast<size_t>(count), "application/octet-stream",
        [impl, file, first, rate, started](size_t offset, size_t want, httplib::DataSink& sink) {
          if (impl->stopping) return false;
          size_t chunk = std::min<size_t>(want, 1 << 20);
          if (rate > 0) {
            chunk = std::min<size_t>(chunk, static_cast<size_t>(std::max<int64_t>(rate / 20, 1)));
            // Hold the transfer to `rate`: wait until the bytes sent so far
            // are due.
            auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(offset) / rate));
            while (std::chrono::steady_clock::now() < due) {
              if (impl->stopping) return false;
              auto left = due - std::chrono::steady_clock::now();
              std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
            }
          }
          std::vector<char> buf(chunk);
          ssize_t n = ::pread(file->fd, buf.data(), chunk, first + static_cast<off_t>(offset));
          if (n <= 0) return false;
          return sink.write(buf.data(), static_cast<size_t>(n));
        });
  };
  impl->server.Get(R"(/.*)", handler);
  // One request per connection: a stop never waits for idle keep-alive
  // connections of the clients.
  impl->server.set_keep_alive_max_count(1);
  if (options_.log) {
    auto log = options_.log;
    impl->server.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
      std::string line = req.method + " " + req.path + " " + std::to_string(res.status);
      if (req.has_header("Range")) line += " (Range: " + req.get_header_value("Range") + ")";
      if (res.has_header("Content-Length")) line += " " + res.get_header_value("Content-Length") + " bytes";
      log(line);
    });
  }
  if (options_.port == 0) {
    port_ = impl->server.bind_to_any_port("127.0.0.1");
  } else {
    port_ = impl->server.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    impl_.reset();
    throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(options_.port));
  }
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
}

void ContentServer::Stop() {
  if (!impl_) return;
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_.reset();
}

}  // namespace skyloft::sim
