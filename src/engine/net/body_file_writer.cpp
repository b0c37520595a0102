#include "engine/net/body_file_writer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/io/write_locked_file.h"
#include "engine/loop/frame_loop.h"
#include "engine/net/web_request.h"

namespace engine {

void BodyFileWriter::Start(std::shared_ptr<WebRequest> request, WriteLockedFile& file, int64_t from, int64_t until) {
  if (thread_.joinable()) throw std::logic_error("a body file writer is already running");
  if (!file.IsOpen()) throw std::logic_error("the body of a request is written into an open file");
  request_ = request;
  stop_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  {
    std::lock_guard lock(mu_);
    error_.clear();
  }
  writtenTo_.store(from, std::memory_order_release);
  thread_ = std::thread([this, request = std::move(request), f = &file, from, until] { Run(request, f, from, until); });
}

std::string BodyFileWriter::Error() const {
  std::lock_guard lock(mu_);
  return error_;
}

void BodyFileWriter::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  request_->WakeBodyWaiters();
  thread_.join();
  request_.reset();
}

void BodyFileWriter::Run(std::shared_ptr<WebRequest> request, WriteLockedFile* file, int64_t offset, int64_t until) {
  // Bytes are taken a batch at a time, not at each arrival: one wake-up per
  // batch instead of one per network read. Half the held limit at most, so
  // the transfer never waits for room while this waits for bytes. A short
  // tail (a slow server) is taken when the wait runs out, the end of the
  // transfer and Stop end it at once.
  constexpr int64_t kBatch = 1 << 20;
  constexpr std::chrono::milliseconds kWaitLimit{20};
  const size_t limit = request->HeldBodyLimit();
  const int64_t batch = limit > 0 ? std::max<int64_t>(1, std::min<int64_t>(kBatch, static_cast<int64_t>(limit / 2)))
                                  : kBatch;
  std::string failure;
  while (!stop_.load(std::memory_order_acquire)) {
    request->WaitForBody(offset + batch, kWaitLimit);
    // Read before the body: a transfer seen ended here has all its bytes in
    // the snapshot below.
    const bool ended = request->IsDone();
    {
      ReceivedBody body = request->Body();
      body.ForEachFrom(offset, [&](const uint8_t* data, size_t size) {
        if (!failure.empty() || stop_.load(std::memory_order_acquire)) return;
        if (until >= 0) size = static_cast<size_t>(std::clamp<int64_t>(until - offset, 0, static_cast<int64_t>(size)));
        if (size == 0) return;
        try {
          file->Write(data, size);
        } catch (const std::exception& ex) {
          failure = ex.what();
          return;
        }
        offset += static_cast<int64_t>(size);
        writtenTo_.store(offset, std::memory_order_release);
      });
    }
    if (!failure.empty()) {
      std::lock_guard lock(mu_);
      error_ = failure;
      break;
    }
    // The snapshot is gone, so the written blocks go back to the transfer.
    request->DropBodyBefore(offset);
    if (ended && offset >= request->BodyLength()) break;
    if (until >= 0 && offset >= until) break;
  }
  if (!stop_.load(std::memory_order_acquire) || !failure.empty()) finished_.store(true, std::memory_order_release);
  // The loop that waits for the file goes on now rather than next frame.
  FrameLoop::Wake();
}

}  // namespace engine
