// A file opened for writing that no one else may open for writing while it is
// open (others may still read it). Opening creates a missing file and keeps
// the content of an existing one. Failures are std::runtime_error with the
// path and the system's reason. The file is closed when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class WriteLockedFile {
 public:
  WriteLockedFile() = default;
  ~WriteLockedFile() { Close(); }
  WriteLockedFile(const WriteLockedFile&) = delete;
  WriteLockedFile& operator=(const WriteLockedFile&) = delete;

  void Open(const std::string& path);
  // Writes to this process's standard output (a copy of its descriptor, not
  // locked) under the name `name`. It cannot seek or truncate unless it is
  // a regular file.
  void OpenStandardOutput(const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  int64_t Length() const;
  void Seek(int64_t offset);
  // Cuts the file to `length` bytes; the position stays where it is.
  void Truncate(int64_t length);
  int64_t Position() const { return position_; }
  // Writes everything at the current position and moves past it.
  void Write(const void* data, size_t size);
  void Close();
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  int64_t position_ = 0;
  std::string path_;
};

}  // namespace engine
