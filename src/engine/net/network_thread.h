// The engine's network thread: one thread drives every web request of the
// process through one libcurl multi handle. The main thread talks to it only
// through a Transfer (under its lock) and the thread's command queue.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/received_body.h"
#include "engine/image/texture.h"

namespace engine {

// The shared state of one request between the main thread and the network
// thread. Fields below `mu` are guarded by it.
// Turns an image request's body into a texture (DecodeImage).
using ImageDecoder = Texture (*)(const uint8_t* data, size_t size);

struct Transfer {
  // Set before the transfer is handed over, read-only afterwards.
  std::string url;
  bool head = false;
  // Decodes the body of an image request on the network thread; null for
  // any other request. A pointer rather than a call, so a program that
  // fetches no image links no image codec.
  ImageDecoder decodeImage = nullptr;
  size_t heldLimit = 0;
  bool followRedirects = true;
  // Longest wait for the connection and then between any two received bytes;
  // zero or less: no limit.
  double idleTimeout = 0;
  std::vector<std::pair<std::string, std::string>> requestHeaders;

  // Owned by the network thread.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // When the last byte arrived (or the connection was made, or the reader let
  // a held-back transfer go on). Time the transfer waits for the reader does
  // not count against idleTimeout.
  std::chrono::steady_clock::time_point lastActivity;

  std::atomic<bool> done{false};

  std::mutex mu;
  // Signalled when the body reaches `wakeAtLength` bytes, when the transfer
  // ends and when a waiter is woken on purpose (WebRequest::WakeBodyWaiters).
  // A waiter asks for a length, so arriving bytes wake it only once enough
  // have come.
  std::condition_variable bodyChanged;
  int64_t wakeAtLength = INT64_MAX;
  uint64_t wakeups = 0;
  std::deque<std::shared_ptr<BodyBlock>> blocks;
  std::vector<std::shared_ptr<BodyBlock>> spare;  // dropped blocks kept for reuse
  size_t firstBlockFrom = 0;  // bytes of the first block already dropped
  int64_t droppedBytes = 0;   // offset of the first held byte
  int64_t receivedBytes = 0;
  bool waitingForReader = false;  // the body callback paused the transfer
  bool aborted = false;
  long responseCode = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  int64_t expectedLength = -1;  // Content-Length of the current response
  std::string error;
  std::shared_ptr<const Texture> texture;

  int64_t HeldBytes() const { return receivedBytes - droppedBytes; }
};

class NetworkThread {
 public:
  static NetworkThread& Instance();
  ~NetworkThread();

  // Ends the thread and every transfer now, at the end of a run, while what
  // the transfers' holders refer to is still there: each transfer not yet
  // done ends with an error and its handles are freed. A request made
  // afterwards fails at once; stopping or resuming one does nothing.
  void Shutdown();
  // The same for the process's thread, when one was started.
  static void ShutdownIfStarted();

  void Add(std::shared_ptr<Transfer> t);
  void Abort(std::shared_ptr<Transfer> t);
  // The reader made room: let a transfer paused for it go on.
  void Resume(std::shared_ptr<Transfer> t);

 private:
  NetworkThread();
  void Run();
  void Setup(Transfer& t);
  // `failure`, when given, is the error text instead of libcurl's.
  void Finish(const std::shared_ptr<Transfer>& t, CURLcode result, std::string failure = {});
  // Ends every transfer that has waited longer than its idle limit.
  void EndSilentTransfers();
  void Remove(const std::shared_ptr<Transfer>& t);
  static void EndUnfinished(Transfer& t, const char* error);

  enum class Command { Add, Abort, Resume };
  std::mutex queueMu_;
  std::vector<std::pair<Command, std::shared_ptr<Transfer>>> queue_;
  std::vector<std::shared_ptr<Transfer>> active_;
  CURLM* multi_ = nullptr;
  std::atomic<bool> stop_{false};
  bool shutDown_ = false;  // guarded by queueMu_
  struct ThreadHolder;
  std::unique_ptr<ThreadHolder> thread_;
};

}  // namespace engine
