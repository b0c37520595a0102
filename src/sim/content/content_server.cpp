#include "sim/content/content_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/io/escaped_text.h"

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

// A strong validator of the file's bytes: its length and modification time.
std::string EntityTag(const struct stat& st) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(st.st_mtim.tv_nsec));
  return buf;
}

// The modification time as an HTTP date ("Tue, 15 Nov 1994 08:12:31 GMT").
std::string HttpDate(time_t t) {
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// Runs every connection on a thread of its own, up to a bound; beyond it the
// connections wait for a free thread. A connection that sends nothing holds
// only its own thread, never the others' turn.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  explicit ThreadPerConnection(size_t limit) : limit_(limit) {}
  ~ThreadPerConnection() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mu_);
    if (stopping_) return;
    queue_.push_back(std::move(fn));
    if (threads_ < limit_ && idle_ == 0) {
      ++threads_;
      std::thread([this] { Work(); }).detach();
    } else {
      wake_.notify_one();
    }
  }

  void shutdown() override {
    std::unique_lock lock(mu_);
    stopping_ = true;
    wake_.notify_all();
    done_.wait(lock, [&] { return threads_ == 0; });
  }

 private:
  void Work() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (queue_.empty()) {
        if (stopping_) break;
        // A thread stays a moment for the next connection, then ends.
        ++idle_;
        const bool woken = wake_.wait_for(lock, std::chrono::seconds(2), [&] { return !queue_.empty() || stopping_; });
        --idle_;
        if (!woken) break;
        continue;
      }
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
    --threads_;
    done_.notify_all();
  }

  const size_t limit_;
  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> queue_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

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
  int64_t rate = 0;  // bytes a second for each response; 0: no limit
  int listenSocket = -1;

  // Answers a GET: the file under the root the path names, whole or the
  // range asked for, with its validators.
  void ServeFile(const httplib::Request& req, httplib::Response& res);
};

void ContentServer::Impl::ServeFile(const httplib::Request& req, httplib::Response& res) {
  // This server answers ranges itself (If-Range, 416 with Content-Range,
  // several ranges as the whole file); the library would apply the ranges it
  // parsed a second time, whatever the status. It hands the handler a const
  // view of a request it owns, so the ranges are cleared through it.
  const std::string rangeHeader = req.get_header_value("Range");
  const_cast<httplib::Request&>(req).ranges.clear();

  auto path = Resolve(root, req.path);
  auto file = std::make_shared<OpenFile>();
  if (path) file->fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (!path || file->fd < 0) {
    res.status = 404;
    res.set_content("Not Found\n", "text/plain");
    return;
  }
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) {
    res.status = 404;
    res.set_content("Not Found\n", "text/plain");
    return;
  }
  const int64_t length = static_cast<int64_t>(st.st_size);
  const std::string etag = EntityTag(st);
  const std::string modified = HttpDate(st.st_mtim.tv_sec);
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("ETag", etag);
  res.set_header("Last-Modified", modified);
  int64_t first = 0, count = length;
  ByteRange range = rangeHeader.empty() ? ByteRange{} : ParseRangeHeader(rangeHeader, length);
  // A range holds only for the version of the file the client names; for
  // any other the whole file is sent.
  if (req.has_header("If-Range")) {
    const std::string ifRange = req.get_header_value("If-Range");
    if (ifRange != etag && ifRange != modified) range = ByteRange{};
  }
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
      [this, file, first, started](size_t offset, size_t want, httplib::DataSink& sink) {
        if (stopping) return false;
        size_t chunk = std::min<size_t>(want, 1 << 20);
        if (rate > 0) {
          chunk = std::min<size_t>(chunk, static_cast<size_t>(std::max<int64_t>(rate / 20, 1)));
          // Hold the transfer to `rate`: wait until the bytes sent so far
          // are due.
          auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(offset) / rate));
          while (std::chrono::steady_clock::now() < due) {
            if (stopping) return false;
            auto left = due - std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
          }
        }
        std::vector<char> buf(chunk);
        ssize_t n = ::pread(file->fd, buf.data(), chunk, first + static_cast<off_t>(offset));
        if (n <= 0) return false;
        return sink.write(buf.data(), static_cast<size_t>(n));
      });
}

ContentServer::ContentServer(ContentServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { Stop(); }

void ContentServer::Start() {
  if (impl_) return;
  std::error_code ec;
  fsys::path root = fsys::canonical(options_.root, ec);
  if (ec) throw std::runtime_error("cannot serve " + options_.root + ": no such folder");
  if (!fsys::is_directory(root)) throw std::runtime_error("cannot serve " + options_.root + ": it is a file, not a folder");
  impl_ = std::make_unique<Impl>();
  impl_->root = root;
  Impl* impl = impl_.get();

  impl->rate = options_.rate;
  auto handler = [this, impl](const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    impl->ServeFile(req, res);
  };
  impl->server.Get(R"(/.*)", handler);
  // The library refuses a Range it cannot parse with 416 before the handler
  // runs; such a header is ignored instead and the whole file sent (the
  // handler's own parser reads it as no range). The handler's own 416 carries
  // a Content-Range and stays.
  impl->server.set_error_handler(httplib::Server::HandlerWithResponse([handler](const httplib::Request& req,
                                                                                httplib::Response& res) {
    if (res.status != 416 || res.has_header("Content-Range") || !req.has_header("Range")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res = httplib::Response{};
    handler(req, res);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // A connection each on a thread of its own, and a short wait for a request
  // that does not come: idle connections keep nobody else waiting.
  impl->server.new_task_queue = [] { return new ThreadPerConnection(4096); };
  impl->server.set_read_timeout(2, 0);
  // No SO_REUSEPORT: a port another server listens on is refused, not shared.
  impl->server.set_socket_options([impl](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    impl->listenSocket = sock;
  });
  // One request per connection: a stop never waits for idle keep-alive
  // connections of the clients.
  impl->server.set_keep_alive_max_count(1);
  if (options_.log) {
    auto log = options_.log;
    impl->server.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
      std::string line = req.method + " " + req.path + " " + std::to_string(res.status);
      if (req.has_header("Range")) line += " (Range: " + req.get_header_value("Range") + ")";
      if (res.has_header("Content-Length")) line += " " + res.get_header_value("Content-Length") + " bytes";
      log(engine::EscapeControls(line));
    });
  }
  if (options_.port == 0) {
    port_ = impl->server.bind_to_any_port("127.0.0.1");
  } else {
    port_ = impl->server.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    impl_.reset();
    throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(options_.port) +
                             (options_.port != 0 ? ": the port is in use or not allowed" : ""));
  }
  // The library listens with a backlog of a few connections: a burst of
  // connections beyond it would wait a second or more for the kernel to retry
  // them. Listening again only widens the backlog.
  if (impl->listenSocket >= 0) ::listen(impl->listenSocket, SOMAXCONN);
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // A stop before the thread listens would be missed by the library and
  // leave the thread waiting for a connection for good: Start returns once
  // it listens.
  for (int i = 0; i < 5000 && !impl->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ContentServer::Stop() {
  if (!impl_) return;
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_.reset();
}

}  // namespace skyloft::sim
