#include "engine/net/network_thread.h"

#include <algorithm>
#include <sstream>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/loop/frame_loop.h"
#include "engine/net/received_copy.h"
#include "engine/text/plain_text.h"

namespace engine {

namespace {

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  std::string_view line(data, n);
  std::lock_guard lock(t->mu);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim 1xx): its headers replace
    // those of the previous one.
    t->statusLine = Trim(line);
    t->responseHeaders.clear();
    t->expectedLength = -1;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code == 0) {
      // Parse "HTTP/x.y NNN reason" ourselves when curl has not set it yet.
      auto sp = t->statusLine.find(' ');
      if (sp != std::string::npos) code = std::strtol(t->statusLine.c_str() + sp + 1, nullptr, 10);
    }
    t->responseCode = code;
    return n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(Trim(line.substr(0, colon)));
    std::string value(Trim(line.substr(colon + 1)));
    if (EqualsIgnoreCase(name, "Content-Length")) {
      char* end = nullptr;
      long long v = std::strtoll(value.c_str(), &end, 10);
      if (end && *end == '\0' && !value.empty() && v >= 0) t->expectedLength = v;
    }
    t->responseHeaders.emplace_back(std::move(name), std::move(value));
  }
  return n;
}

// Stores one delivery in the transfer's blocks, filling the last block before opening another.
// With a capacity of 1000, a last block holding 800 and 1500 new bytes, the passes take 200, 1000
// and 300.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  std::shared_ptr<BodyBlock> fresh;
  bool wake = false;
  {
    std::lock_guard lock(t->mu);
    // The body of an error response is no part of what was asked for.
    if (t->responseCode >= 400) return n;
    // A limit of 0 means no limit. The test is made once per delivery, so the held bytes can go
    // past the limit by up to one delivery. When paused, nothing of this delivery is taken, and
    // libcurl hands the same bytes over again after the Resume command.
    if (t->heldLimit > 0 && static_cast<size_t>(t->HeldBytes()) >= t->heldLimit) {
      t->waitingForReader = true;
      return CURL_WRITEFUNC_PAUSE;
    }
  }
  // Bytes are copied outside the lock: only this thread writes a block past
  // its `size`, and readers see no byte before `size` covers it.
  const char* p = data;
  size_t left = n;
  while (left > 0) {
    BodyBlock* target = nullptr;
    {
      std::lock_guard lock(t->mu);
      if (t->blocks.empty() || t->blocks.back()->size == BodyBlock::kCapacity) {
        // Reuses a block that was given back before allocating a new one; its size goes to 0 so
        // that filling starts at the front.
        if (!t->spare.empty()) {
          fresh = std::move(t->spare.back());
          t->spare.pop_back();
          fresh->size = 0;
        }
      } else {
        target = t->blocks.back().get();
      }
    }
    if (!target) {
      if (!fresh) fresh = std::make_shared<BodyBlock>();
      target = fresh.get();
    }
    const size_t take = std::min(left, BodyBlock::kCapacity - target->size);
    CopyReceived(target->data.get() + target->size, p, take);
    {
      std::lock_guard lock(t->mu);
      // The block joins the list under the same lock that raises its size, so a reader never finds
      // it without its bytes. `target` stays valid after the move because the list now owns the
      // block.
      if (fresh) t->blocks.push_back(std::move(fresh));
      fresh.reset();
      target->size += take;
      t->receivedBytes += static_cast<int64_t>(take);
      if (t->receivedBytes >= t->wakeAtLength) {
        // Switches the threshold off, so waiters are notified once for each length asked for and
        // not at every later delivery.
        t->wakeAtLength = INT64_MAX;
        wake = true;
      }
    }
    p += take;
    left -= take;
  }
  if (wake) t->bodyChanged.notify_all();
  return n;
}

// Called once the connection is made, before the request is sent: the wait
// for the reply starts here.
int OnConnected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->lastActivity = std::chrono::steady_clock::now();
  return CURL_PREREQFUNC_OK;
}

// "host:port" of the address a transfer currently talks to.
std::string HostAndPort(CURL* easy, const std::string& fallbackUrl) {
  const char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  std::string result = effective ? effective : fallbackUrl;
  if (CURLU* u = curl_url()) {
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(u, CURLUPART_URL, result.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      result = std::string(host) + ":" + port;
    }
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
  }
  return result;
}

// Seconds as a person writes them: "30", "0.25".
// What went wrong with a transfer that failed before or outside HTTP, in the
// words of the system where libcurl has them: the connection's errno, the
// name that did not resolve, the certificate's reason. Other failures keep
// libcurl's summary.
std::string TransferFailure(CURL* easy, CURLcode result, const char* errorBuffer, const std::string& url) {
  const std::string detail = errorBuffer && *errorBuffer ? errorBuffer : "";
  switch (result) {
    case CURLE_COULDNT_CONNECT: {
      long err = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &err);
      return "cannot connect to " + HostAndPort(easy, url) + ": " +
             (err != 0 ? std::string(std::strerror(static_cast<int>(err))) : curl_easy_strerror(result));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return detail.empty() ? curl_easy_strerror(result) : detail;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: {
      std::string reason = detail.empty() ? curl_easy_strerror(result) : detail;
      const std::string prefix = "SSL certificate problem: ";
      if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
      return (result == CURLE_SSL_CONNECT_ERROR ? "no TLS connection to " : "the certificate of ") +
             HostAndPort(easy, url) + (result == CURLE_SSL_CONNECT_ERROR ? ": " : " is refused: ") + reason;
    }
    default:
      return curl_easy_strerror(result);
  }
}

// Seconds as a person writes them: "30", "0.25".
std::string Seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

}  // namespace

struct NetworkThread::ThreadHolder {
  std::thread thread;
};

namespace {
std::atomic<bool> started{false};
}  // namespace

// The thread starts at the first call and is joined when the static object is destroyed at process
// exit.
NetworkThread& NetworkThread::Instance() {
  static NetworkThread instance;
  return instance;
}

void NetworkThread::ShutdownIfStarted() {
  if (started.load()) Instance().Shutdown();
}

NetworkThread::NetworkThread() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl cannot start");
  thread_ = std::make_unique<ThreadHolder>();
  thread_->thread = std::thread([this] { Run(); });
  started = true;
}

NetworkThread::~NetworkThread() {
  Shutdown();
  curl_multi_cleanup(multi_);
}

void NetworkThread::EndUnfinished(Transfer& t, const char* error) {
  {
    std::lock_guard lock(t.mu);
    if (!t.done.load(std::memory_order_acquire)) {
      t.error = error;
      t.done.store(true, std::memory_order_release);
    }
  }
  t.bodyChanged.notify_all();
  FrameLoop::Wake();
}

void NetworkThread::Shutdown() {
  std::vector<std::pair<Command, std::shared_ptr<Transfer>>> queued;
  {
    std::lock_guard lock(queueMu_);
    if (shutDown_) return;
    shutDown_ = true;
    queued.swap(queue_);
  }
  stop_ = true;
  curl_multi_wakeup(multi_);
  if (thread_->thread.joinable()) thread_->thread.join();
  // The thread is gone: what it owned is this thread's now.
  while (!active_.empty()) {
    auto t = active_.back();
    Remove(t);
    EndUnfinished(*t, "the app is ending");
  }
  for (auto& [cmd, t] : queued) EndUnfinished(*t, "the app is ending");
}

void NetworkThread::Add(std::shared_ptr<Transfer> t) {
  {
    std::lock_guard lock(queueMu_);
    if (!shutDown_) {
      queue_.emplace_back(Command::Add, std::move(t));
      t = nullptr;
    }
  }
  if (t) {
    EndUnfinished(*t, "the app is ending");
    return;
  }
  curl_multi_wakeup(multi_);
}

void NetworkThread::Abort(std::shared_ptr<Transfer> t) {
  {
    std::lock_guard lock(queueMu_);
    if (shutDown_) return;
    queue_.emplace_back(Command::Abort, std::move(t));
  }
  curl_multi_wakeup(multi_);
}

void NetworkThread::Resume(std::shared_ptr<Transfer> t) {
  {
    std::lock_guard lock(queueMu_);
    if (shutDown_) return;
    queue_.emplace_back(Command::Resume, std::move(t));
  }
  curl_multi_wakeup(multi_);
}

void NetworkThread::Setup(Transfer& t) {
  CURL* e = curl_easy_init();
  if (!e) throw std::runtime_error("libcurl cannot make a request");
  t.easy = e;
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  if (t.head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (t.idleTimeout > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(t.idleTimeout * 1000)));
  }
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
  t.lastActivity = std::chrono::steady_clock::now();
  for (auto& [name, value] : t.requestHeaders) {
    t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
  }
  if (t.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
}

// Does nothing for a transfer that is not active, so an Abort that arrives after the end is
// harmless. Callers pass a pointer of their own, not the element of active_ that is erased here.
void NetworkThread::Remove(const std::shared_ptr<Transfer>& t) {
  auto it = std::find(active_.begin(), active_.end(), t);
  if (it == active_.end()) return;
  curl_multi_remove_handle(multi_, t->easy);
  curl_easy_cleanup(t->easy);
  curl_slist_free_all(t->headerList);
  t->easy = nullptr;
  t->headerList = nullptr;
  active_.erase(it);
}

void NetworkThread::Finish(const std::shared_ptr<Transfer>& t, CURLcode result, std::string failure) {
  std::string error;
  std::shared_ptr<const Texture> texture;
  long code = 0;
  {
    std::lock_guard lock(t->mu);
    code = t->responseCode;
    if (!failure.empty()) {
      error = std::move(failure);
    } else if (result == CURLE_OPERATION_TIMEDOUT && t->idleTimeout > 0 && t->responseCode == 0) {
      // Only the connect limit is libcurl's; the idle limit is ours.
      error = "no connection to " + HostAndPort(t->easy, t->url) + " within " + Seconds(t->idleTimeout) + " s";
    } else if (result != CURLE_OK) {
      error = TransferFailure(t->easy, result, t->errorBuffer, t->url);
    } else if (code >= 400) {
      error = t->statusLine.empty() ? "HTTP error " + std::to_string(code) : t->statusLine;
    }
  }
  if (error.empty() && t->decodeImage) {
    // Decoding runs here, off the main thread. Nothing else writes the
    // blocks once the transfer has ended.
    std::vector<uint8_t> bytes;
    {
      std::lock_guard lock(t->mu);
      for (size_t i = 0; i < t->blocks.size(); ++i) {
        const auto& b = *t->blocks[i];
        size_t from = i == 0 ? t->firstBlockFrom : 0;
        bytes.insert(bytes.end(), b.data.get() + from, b.data.get() + b.size);
      }
    }
    try {
      texture = std::make_shared<const Texture>(t->decodeImage(bytes.data(), bytes.size()));
    } catch (const std::exception& ex) {
      error = ex.what();
    }
  }
  Remove(t);
  {
    std::lock_guard lock(t->mu);
    t->error = std::move(error);
    t->texture = std::move(texture);
    t->spare.clear();
    t->done.store(true, std::memory_order_release);
  }
  t->bodyChanged.notify_all();
  // A loop that waits for this transfer goes on now rather than next frame.
  FrameLoop::Wake();
}

void NetworkThread::EndSilentTransfers() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<Transfer>> silent;
  for (auto& t : active_) {
    if (t->idleTimeout <= 0) continue;
    {
      std::lock_guard lock(t->mu);
      // A paused transfer is silent because its reader is slow, not the network, so it is not
      // timed.
      if (t->waitingForReader) continue;
    }
    if (std::chrono::duration<double>(now - t->lastActivity).count() >= t->idleTimeout) silent.push_back(t);
  }
  // Ended in a second loop because Finish erases from active_, which would break the iteration
  // above.
  for (auto& t : silent) {
    Finish(t, CURLE_OPERATION_TIMEDOUT,
           "no data from " + HostAndPort(t->easy, t->url) + " for " + Seconds(t->idleTimeout) + " s");
  }
}

void NetworkThread::Run() {
  while (!stop_) {
    std::vector<std::pair<Command, std::shared_ptr<Transfer>>> commands;
    {
      std::lock_guard lock(queueMu_);
      commands.swap(queue_);
    }
    for (auto& [cmd, t] : commands) {
      switch (cmd) {
        case Command::Add: {
          bool aborted;
          {
            std::lock_guard lock(t->mu);
            aborted = t->aborted;
          }
          if (aborted) break;
          try {
            Setup(*t);
          } catch (const std::exception& ex) {
            std::lock_guard lock(t->mu);
            t->error = ex.what();
            t->done.store(true, std::memory_order_release);
            t->bodyChanged.notify_all();
            FrameLoop::Wake();
            break;
          }
          active_.push_back(t);
          curl_multi_add_handle(multi_, t->easy);
          break;
        }
        case Command::Abort: {
          Remove(t);
          {
            std::lock_guard lock(t->mu);
            if (!t->done.load(std::memory_order_acquire)) {
              t->error = "the request was stopped";
              t->done.store(true, std::memory_order_release);
            }
          }
          t->bodyChanged.notify_all();
          FrameLoop::Wake();
          break;
        }
        case Command::Resume: {
          if (std::find(active_.begin(), active_.end(), t) == active_.end()) break;
          bool resume = false;
          {
            std::lock_guard lock(t->mu);
            if (t->waitingForReader && (t->heldLimit == 0 || static_cast<size_t>(t->HeldBytes()) < t->heldLimit)) {
              t->waitingForReader = false;
              resume = true;
            }
          }
          // May deliver the held-back bytes at once, through OnBody. The
          // wait for the reader is no silence of the network.
          if (resume) {
            t->lastActivity = std::chrono::steady_clock::now();
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
          }
          break;
        }
      }
    }
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      CURLcode result = msg->data.result;
      auto it = std::find_if(active_.begin(), active_.end(), [&](auto& p) { return p.get() == raw; });
      if (it != active_.end()) {
        auto t = *it;
        Finish(t, result);
      }
    }
    EndSilentTransfers();
    curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
  }
}

}  // namespace engine
