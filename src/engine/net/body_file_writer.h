// Writes the body of a web request into an open file on a thread of its own,
// as the bytes arrive, and lets the request drop each byte once it is
// written. The bytes go from the network to the disk without waiting for a
// frame, so a request with a small held-body limit still runs at the speed
// of the network or the disk, whichever is slower.
//
//   engine::BodyFileWriter writer;
//   writer.Start(request, file, 0);   // file positioned where byte 0 belongs
//   ... each frame: writer.WrittenTo(), writer.Error(), writer.Finished()
//   writer.Stop();                    // before the file is closed
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class WebRequest;
class WriteLockedFile;

class BodyFileWriter {
 public:
  BodyFileWriter() = default;
  ~BodyFileWriter() { Stop(); }
  BodyFileWriter(const BodyFileWriter&) = delete;
  BodyFileWriter& operator=(const BodyFileWriter&) = delete;

  // Starts writing the body of `request` from body offset `from` on, at the
  // file's current position, and never a byte at or past body offset
  // `until` (negative: no end): bytes beyond what was announced stay out of
  // the file. The file stays open until Stop has returned. Nothing else may
  // drop the request's body meanwhile. Once stopped, the writer may be
  // started again.
  void Start(std::shared_ptr<WebRequest> request, WriteLockedFile& file, int64_t from, int64_t until = -1);
  // The body offset up to which every byte is in the file.
  int64_t WrittenTo() const { return writtenTo_.load(std::memory_order_acquire); }
  // The first write failure; empty while every write succeeded. Nothing is
  // written after a failure.
  std::string Error() const;
  // The thread has ended by itself: the transfer ended and every byte it
  // received is written, the end given to Start was reached, or a write
  // failed.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Ends the thread once the bytes in hand are written (at most one block of
  // the body) and lets the request go. Nothing when not started.
  void Stop();

 private:
  void Run(std::shared_ptr<WebRequest> request, WriteLockedFile* file, int64_t offset, int64_t until);

  std::shared_ptr<WebRequest> request_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> writtenTo_{0};
  mutable std::mutex mu_;
  std::string error_;
};

}  // namespace engine
