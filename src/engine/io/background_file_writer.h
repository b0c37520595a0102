// A file written on a thread of its own, so that the frame that hands over a
// few MiB does not wait for the disk. The file is a WriteLockedFile: opened
// for writing by one writer at a time, readable by others. Bytes are queued
// without copying (an owner keeps them alive until written) and written in
// order at the position set by Seek. A failed write is kept as Error(); the
// bytes queued after it are dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/io/write_locked_file.h"

namespace engine {

class BackgroundFileWriter {
 public:
  BackgroundFileWriter() = default;
  ~BackgroundFileWriter() { Close(); }
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Opens at once; throws as WriteLockedFile::Open does.
  void Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // The file's length as written so far (waits for queued writes).
  int64_t Length();
  // Moves the write position (waits for queued writes). Throws on failure.
  void Seek(int64_t offset);
  // Cuts the file to `length` bytes (waits for queued writes). Throws on
  // failure.
  void Truncate(int64_t length);
  // Queues `size` bytes at `data`, kept alive by `owner` until written.
  void Write(std::shared_ptr<const void> owner, const uint8_t* data, size_t size);
  // Bytes queued and not yet written.
  size_t Pending() const;
  // The first write failure; empty while every write succeeded.
  std::string Error() const;
  // Waits until every queued byte is written (or a write failed).
  void Flush();
  // Flush, then close the file. Nothing when closed.
  void Close();

 private:
  struct Chunk {
    std::shared_ptr<const void> owner;
    const uint8_t* data;
    size_t size;
  };
  void Run();

  WriteLockedFile file_;
  std::thread thread_;
  mutable std::mutex mu_;
  std::condition_variable wake_;     // the writer: work or stop
  std::condition_variable drained_;  // the owner: queue empty
  std::deque<Chunk> queue_;
  size_t pending_ = 0;
  bool writing_ = false;
  bool stop_ = false;
  std::string error_;
};

}  // namespace engine
