/*
 * Hands chunks from the caller to one writer thread through a queue guarded by mu_. Flush waits
 * until that thread has nothing queued or in hand; Length, Seek and Truncate flush first, so they
 * touch the file only while the writer is idle. Close flushes too, then raises stop_ and joins the
 * thread before closing the file.
 */
#include "engine/io/background_file_writer.h"

#include <stdexcept>

namespace engine {

void BackgroundFileWriter::Open(const std::string& path) {
  Close();
  file_.Open(path);
  {
    std::lock_guard lock(mu_);
    stop_ = false;
    error_.clear();
  }
  thread_ = std::thread([this] { Run(); });
}

int64_t BackgroundFileWriter::Length() {
  Flush();
  return file_.Length();
}

void BackgroundFileWriter::Seek(int64_t offset) {
  Flush();
  file_.Seek(offset);
}

void BackgroundFileWriter::Truncate(int64_t length) {
  Flush();
  file_.Truncate(length);
}

void BackgroundFileWriter::Write(std::shared_ptr<const void> owner, const uint8_t* data, size_t size) {
  if (size == 0) return;
  {
    std::lock_guard lock(mu_);
    if (!file_.IsOpen()) throw std::logic_error("write to a file that is not open");
    if (!error_.empty()) return;  // dropped: the failure is reported by Error()
    queue_.push_back({std::move(owner), data, size});
    pending_ += size;
  }
  wake_.notify_one();
}

size_t BackgroundFileWriter::Pending() const {
  std::lock_guard lock(mu_);
  return pending_;
}

std::string BackgroundFileWriter::Error() const {
  std::lock_guard lock(mu_);
  return error_;
}

void BackgroundFileWriter::Flush() {
  std::unique_lock lock(mu_);
  drained_.wait(lock, [&] { return queue_.empty() && !writing_; });
}

void BackgroundFileWriter::Close() {
  if (!thread_.joinable()) {
    file_.Close();
    return;
  }
  Flush();
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  file_.Close();
}

void BackgroundFileWriter::Run() {
  std::unique_lock lock(mu_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) {
      if (stop_) return;
      continue;
    }
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    // The chunk has left the queue, so only this flag tells Flush that its bytes are still being
    // written. The lock is dropped during the disk write to let Write keep queueing.
    writing_ = true;
    lock.unlock();
    std::string failure;
    try {
      file_.Write(chunk.data, chunk.size);
    } catch (const std::exception& ex) {
      failure = ex.what();
    }
    chunk.owner.reset();
    lock.lock();
    writing_ = false;
    pending_ -= chunk.size;
    if (!failure.empty()) {
      error_ = failure;
      // If a 4-byte chunk fails with 6 and 10 bytes queued behind it, pending_ goes from 20 to 16
      // to 0.
      for (auto& c : queue_) pending_ -= c.size;
      queue_.clear();
    }
    if (queue_.empty()) drained_.notify_all();
  }
}

}  // namespace engine
