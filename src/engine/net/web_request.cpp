#include "engine/net/web_request.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "engine/net/network_thread.h"
#include "engine/text/plain_text.h"

namespace engine {

namespace {
std::atomic<double> defaultIdleTimeout{WebRequest::kDefaultIdleTimeout};
std::mutex userAgentMu;
std::string& DefaultUserAgentText() {
  static std::string text;
  return text;
}
}  // namespace

void WebRequest::SetDefaultUserAgent(std::string userAgent) {
  std::lock_guard lock(userAgentMu);
  DefaultUserAgentText() = std::move(userAgent);
}

std::string WebRequest::DefaultUserAgent() {
  std::lock_guard lock(userAgentMu);
  return DefaultUserAgentText();
}

void WebRequest::SetDefaultIdleTimeout(double seconds) { defaultIdleTimeout = seconds; }

WebRequest::WebRequest(std::string url, Method method, ImageDecoder decodeImage)
    : url_(std::move(url)), method_(method), decodeImage_(decodeImage), idleTimeout_(defaultIdleTimeout) {}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Method::Get, nullptr));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Method::Head, nullptr));
}


WebRequest::~WebRequest() { Abort(); }

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (transfer_) throw std::logic_error("request headers are set before the request is sent");
  // A line break in either part would start a further header line, and a colon in the name would
  // move the point where the name ends.
  if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
    throw std::invalid_argument("a request header may not contain line breaks: " + name);
  }
  // Setting a name again replaces its value but keeps the first spelling and place: after "Range",
  // setting "range" changes the entry "Range".
  for (auto& h : headers_) {
    if (EqualsIgnoreCase(h.first, name)) {
      h.second = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

std::shared_ptr<WebRequest> WebRequest::Send() {
  if (transfer_) throw std::logic_error("a web request is sent only once: " + url_);
  auto t = std::make_shared<Transfer>();
  t->url = url_;
  t->head = method_ == Method::Head;
  t->decodeImage = decodeImage_;
  t->heldLimit = heldLimit_;
  t->followRedirects = followRedirects_;
  t->idleTimeout = idleTimeout_;
  t->requestHeaders = headers_;
  const bool ownAgent = std::any_of(headers_.begin(), headers_.end(),
                                    [](const auto& h) { return EqualsIgnoreCase(h.first, "User-Agent"); });
  if (std::string agent = DefaultUserAgent(); !ownAgent && !agent.empty()) {
    t->requestHeaders.emplace_back("User-Agent", std::move(agent));
  }
  transfer_ = t;
  NetworkThread::Instance().Add(std::move(t));
  return shared_from_this();
}

void WebRequest::Abort() {
  if (!transfer_ || transfer_->done.load(std::memory_order_acquire)) return;
  {
    // Under the lock, just the first of several calls gets past the flag and queues a command. The
    // transfer ends later, on the network thread, so IsDone may still be false when this returns.
    std::lock_guard lock(transfer_->mu);
    if (transfer_->aborted) return;
    transfer_->aborted = true;
  }
  NetworkThread::Instance().Abort(transfer_);
}

bool WebRequest::IsDone() const { return transfer_ && transfer_->done.load(std::memory_order_acquire); }

float WebRequest::Progress() const {
  if (!transfer_) return 0;
  if (IsDone()) return 1;
  std::lock_guard lock(transfer_->mu);
  // The length is -1 while unknown and 0 for an empty body; both report no progress until done,
  // and the division below never sees a zero.
  if (transfer_->expectedLength <= 0) return 0;
  return static_cast<float>(transfer_->receivedBytes) / static_cast<float>(transfer_->expectedLength);
}

std::string WebRequest::Error() const {
  if (!IsDone()) return {};
  std::lock_guard lock(transfer_->mu);
  return transfer_->error;
}

long WebRequest::ResponseCode() const {
  if (!transfer_) return 0;
  std::lock_guard lock(transfer_->mu);
  return transfer_->responseCode;
}

std::string WebRequest::StatusLine() const {
  if (!transfer_) return {};
  std::lock_guard lock(transfer_->mu);
  return transfer_->statusLine;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  if (!transfer_) return std::nullopt;
  std::lock_guard lock(transfer_->mu);
  for (auto& h : transfer_->responseHeaders) {
    if (EqualsIgnoreCase(h.first, name)) return h.second;
  }
  return std::nullopt;
}

ReceivedBody WebRequest::Body() const {
  ReceivedBody body;
  if (!transfer_) return body;
  std::lock_guard lock(transfer_->mu);
  body.begin_ = transfer_->droppedBytes;
  body.end_ = transfer_->receivedBytes;
  body.pieces_.reserve(transfer_->blocks.size());
  // The snapshot shares the blocks instead of copying them. Only the first piece can begin inside
  // its block: with 300 bytes dropped from a first block filled to 1000, it is {block, 300, 700}.
  for (size_t i = 0; i < transfer_->blocks.size(); ++i) {
    const auto& b = transfer_->blocks[i];
    size_t from = i == 0 ? transfer_->firstBlockFrom : 0;
    // The size read now: bytes the network thread adds later lie beyond it
    // and are not touched by the reader.
    if (b->size > from) body.pieces_.push_back({b, from, b->size - from});
  }
  return body;
}

int64_t WebRequest::BodyLength() const {
  if (!transfer_) return 0;
  std::lock_guard lock(transfer_->mu);
  return transfer_->receivedBytes;
}

void WebRequest::DropBodyBefore(int64_t offset) {
  if (!transfer_) return;
  bool resume = false;
  {
    std::lock_guard lock(transfer_->mu);
    Transfer& t = *transfer_;
    // Clamped so that droppedBytes cannot pass receivedBytes.
    offset = std::min(offset, t.receivedBytes);
    while (t.droppedBytes < offset && !t.blocks.empty()) {
      auto& first = t.blocks.front();
      const int64_t inFirst = static_cast<int64_t>(first->size - t.firstBlockFrom);
      // A block may leave only when the network thread adds nothing more to it: it is full,
      // another follows it, or the transfer is done. Otherwise just firstBlockFrom advances. With
      // a full first block (1048576 bytes) and 600000 bytes in the second, dropping to 1500000
      // removes the first and leaves firstBlockFrom at 451424 in the second.
      const bool full = first->size == BodyBlock::kCapacity || t.blocks.size() > 1;
      if (offset - t.droppedBytes >= inFirst && (full || t.done.load(std::memory_order_acquire))) {
        t.droppedBytes += inFirst;
        // Reused by the network thread unless a snapshot still shows it.
        if (first.use_count() == 1 && !t.done.load(std::memory_order_acquire) &&
            (t.heldLimit > 0 ? t.spare.size() * BodyBlock::kCapacity <= t.heldLimit : t.spare.size() < 4)) {
          t.spare.push_back(std::move(first));
        }
        t.blocks.pop_front();
        t.firstBlockFrom = 0;
      } else {
        const int64_t take = std::min(offset - t.droppedBytes, inFirst);
        t.firstBlockFrom += static_cast<size_t>(take);
        t.droppedBytes += take;
        break;
      }
    }
    resume = t.waitingForReader;
  }
  // Called after the lock is released, so this thread does not hold the transfer's lock while it
  // enters the command queue.
  if (resume) NetworkThread::Instance().Resume(transfer_);
}

void WebRequest::WaitForBody(int64_t length, std::chrono::milliseconds timeout) const {
  if (!transfer_) return;
  Transfer& t = *transfer_;
  std::unique_lock lock(t.mu);
  // A count needs no reset, as a flag would: the wait ends as soon as the count differs from the
  // one seen here.
  const uint64_t wakeups = t.wakeups;
  t.wakeAtLength = length;
  t.bodyChanged.wait_for(lock, timeout, [&] {
    return t.receivedBytes >= length || t.done.load(std::memory_order_acquire) || t.wakeups != wakeups;
  });
  // Back to a length that no body reaches, so arriving bytes signal nobody once the wait is over.
  t.wakeAtLength = INT64_MAX;
}

void WebRequest::WakeBodyWaiters() const {
  if (!transfer_) return;
  {
    std::lock_guard lock(transfer_->mu);
    ++transfer_->wakeups;
  }
  transfer_->bodyChanged.notify_all();
}

std::vector<uint8_t> WebRequest::BodyBytes() const {
  ReceivedBody body = Body();
  // This proves only that the body is whole from its start; before IsDone the result is what has
  // arrived so far.
  if (body.HeldFrom() != 0) throw std::logic_error("part of the body of " + url_ + " was already dropped");
  return body.CopyFrom(0);
}

std::string WebRequest::Text() const {
  auto bytes = BodyBytes();
  return std::string(bytes.begin(), bytes.end());
}

std::shared_ptr<const Texture> WebRequest::GetTexture() const {
  if (!IsDone()) return nullptr;
  std::lock_guard lock(transfer_->mu);
  return transfer_->texture;
}

}  // namespace engine
