// Web requests of the engine: HEAD and GET over HTTP(S), run by libcurl on the
// engine's network thread so that bytes keep arriving between frames. The app
// sees a request only from the main thread, as an asynchronous operation that
// a routine waits on and whose state it reads at its own steps.
//
//   auto req = engine::WebRequest::Get(url);
//   req->SetRequestHeader("Range", "bytes=0-");
//   co_yield req->Send();
//   if (!req->Error().empty()) ...
//
// TLS certificates are verified against the system's store; redirects are
// followed, at most five; only http and https are spoken. A request fails
// when connecting, or any stretch without a single byte received, takes
// longer than its idle limit (30 s unless set otherwise); a slow transfer that
// keeps moving is never cut, and time in which the reader holds the transfer
// back does not count.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/loop/async_operation.h"
#include "engine/net/received_body.h"
#include "engine/image/texture.h"

namespace engine {

struct Transfer;

// Turns an image request's body into a texture (DecodeImage).
using ImageDecoder = Texture (*)(const uint8_t* data, size_t size);

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Method { Get, Head };

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  // A GET whose body is decoded into a texture once it has arrived; a body
  // that is no PNG or JPEG image makes the request fail.
  static std::shared_ptr<WebRequest> Image(std::string url);

  // Releasing a request that is still running stops its transfer.
  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& Url() const { return url_; }
  Method GetMethod() const { return method_; }

  // Before Send only.
  void SetRequestHeader(const std::string& name, const std::string& value);

  // Holds at most about this many bytes of body not yet dropped: the
  // transfer waits for the reader beyond it. 0 (the default) holds all.
  // Only for readers that drop what they took (DropBodyBefore).
  void SetHeldBodyLimit(size_t bytes) { heldLimit_ = bytes; }
  size_t HeldBodyLimit() const { return heldLimit_; }

  // The User-Agent of requests sent from now on that set none themselves;
  // empty (the default): none is sent.
  static void SetDefaultUserAgent(std::string userAgent);
  static std::string DefaultUserAgent();

  // The idle limit of requests made from now on, in seconds; 0 or less: none.
  static void SetDefaultIdleTimeout(double seconds);
  static constexpr double kDefaultIdleTimeout = 30;
  // Whether redirects are followed (the default) or the redirect itself is
  // the reply. Before Send only.
  void SetFollowRedirects(bool follow) { followRedirects_ = follow; }

  // The idle limit of this request. Before Send only.
  void SetIdleTimeout(double seconds) { idleTimeout_ = seconds; }
  double IdleTimeout() const { return idleTimeout_; }

  // Starts the transfer and returns this request, to be waited on.
  std::shared_ptr<WebRequest> Send();
  // Stops the transfer; what arrived stays readable. Nothing when done.
  void Abort();

  bool IsDone() const override;
  float Progress() const override;

  // Empty while the transfer runs and when it succeeded. Otherwise the status
  // line of an HTTP error status ("HTTP/1.1 404 Not Found") or libcurl's
  // message for a network failure.
  std::string Error() const;
  // Status code of the last response whose status line arrived; 0 before.
  long ResponseCode() const;
  // That response's status line ("HTTP/1.1 302 Found"); empty before.
  std::string StatusLine() const;
  // A header of the last response by name, any case; none when absent.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

  // The body as far as it has arrived. The body of an HTTP error response is
  // never offered.
  ReceivedBody Body() const;
  int64_t BodyLength() const;
  // Frees the held bytes before `offset` (an offset into the whole body).
  void DropBodyBefore(int64_t offset);
  // Blocks the calling thread until the body is at least `length` bytes
  // long, the transfer has ended or WakeBodyWaiters is called, at most
  // `timeout`. For a reader on a thread of its own; Body, BodyLength, IsDone
  // and DropBodyBefore may be called from that thread too. One waiter at a
  // time.
  void WaitForBody(int64_t length, std::chrono::milliseconds timeout) const;
  // Ends every WaitForBody in progress at once.
  void WakeBodyWaiters() const;

  // The completed body. Throws when part of it was dropped.
  std::vector<uint8_t> BodyBytes() const;
  std::string Text() const;
  // The decoded image of a completed image request; null otherwise.
  std::shared_ptr<const Texture> GetTexture() const;

 private:
  WebRequest(std::string url, Method method, ImageDecoder decodeImage);

  std::string url_;
  Method method_;
  ImageDecoder decodeImage_;
  size_t heldLimit_ = 0;
  bool followRedirects_ = true;
  double idleTimeout_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::shared_ptr<Transfer> transfer_;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
