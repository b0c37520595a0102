// Faults in the pages of a large buffer on a worker thread, a little ahead
// of the thread that fills it front to back.
//
// A fresh buffer costs a page fault for each of its pages the first time it
// is written; for the records of a large catalogue (hundreds of megabytes)
// that is a good part of the read. The worker asks the system to make the
// pages (MADV_POPULATE_WRITE) at most a window ahead of what the filler has
// written, so the filler mostly finds them made and the process holds at
// most a window of pages more than it has filled. Where the system cannot
// (a kernel without that request) the filler faults them in as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace engine {

class PagesAhead {
 public:
  static constexpr size_t kWindow = size_t(8) << 20;

  // Whether a buffer of `bytes` is worth a worker: below this its pages are
  // few enough for the filler to fault in as it goes.
  static bool WorthIt(size_t bytes) { return bytes >= kWorthFrom; }

  // For the `bytes` at `begin`, which the caller fills from the front and
  // does not free or move while this lives.
  PagesAhead(void* begin, size_t bytes, size_t window = kWindow);
  // Stops the worker and waits for it.
  ~PagesAhead();
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // Everything before begin + bytes is written.
  void Filled(size_t bytes) {
    if (bytes - told_ < kTellStep) return;
    told_ = bytes;
    filled_.store(bytes, std::memory_order_release);
    filled_.notify_one();
  }

  // The bytes made so far (for tests).
  size_t made() const { return made_.load(std::memory_order_acquire); }

 private:
  static constexpr size_t kWorthFrom = size_t(16) << 20;
  static constexpr size_t kTellStep = size_t(1) << 20;
  static constexpr size_t kStopped = SIZE_MAX;
  void Run();

  uintptr_t first_ = 0, last_ = 0;  // the whole pages of the buffer
  uintptr_t begin_ = 0;
  size_t page_ = 0;
  size_t window_;
  size_t told_ = 0;
  std::atomic<size_t> filled_{0};
  std::atomic<size_t> made_{0};
  std::thread worker_;
};

}  // namespace engine
