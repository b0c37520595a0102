#include "engine/io/write_locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace engine {

namespace {
std::runtime_error Failure(const std::string& what, const std::string& path, int err) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(err));
}
}  // namespace

void WriteLockedFile::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw Failure("cannot open", path, errno);
  // An advisory lock held for as long as the file is open: a second writer
  // (another download of the same file) is refused, readers are not. Only
  // regular files are locked: a device such as /dev/full is not a download
  // target that two runs could corrupt, and processes share it.
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) throw std::runtime_error("cannot open " + path + ": it is being written by another download");
    throw Failure("cannot lock", path, err);
  }
  fd_ = fd;
  path_ = path;
  position_ = 0;
}

void WriteLockedFile::OpenStandardOutput(const std::string& name) {
  Close();
  int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw Failure("cannot write", name, errno);
  fd_ = fd;
  path_ = name;
  position_ = 0;
}

int64_t WriteLockedFile::Length() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) throw Failure("cannot read the length of", path_, fd_ < 0 ? EBADF : errno);
  return st.st_size;
}

void WriteLockedFile::Seek(int64_t offset) {
  if (fd_ < 0) throw Failure("cannot seek in", path_, EBADF);
  if (::lseek(fd_, offset, SEEK_SET) < 0) throw Failure("cannot seek in", path_, errno);
  position_ = offset;
}

void WriteLockedFile::Truncate(int64_t length) {
  if (fd_ < 0) throw Failure("cannot truncate", path_, EBADF);
  while (::ftruncate(fd_, length) != 0) {
    if (errno != EINTR) throw Failure("cannot truncate", path_, errno);
  }
}

void WriteLockedFile::Write(const void* data, size_t size) {
  if (fd_ < 0) throw Failure("cannot write", path_, EBADF);
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure("cannot write", path_, errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
    position_ += n;
  }
}

void WriteLockedFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);  // also releases the lock
    fd_ = -1;
  }
}

}  // namespace engine
