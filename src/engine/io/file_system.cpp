#include "engine/io/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

namespace engine::fs {

namespace stdfs = std::filesystem;

namespace {
[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}
}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  return stdfs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return stdfs::is_directory(path, ec);
}

void CreateDirectories(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  stdfs::create_directories(path, ec);
  if (ec && !DirectoryExists(path)) {
    throw std::runtime_error("cannot create folder " + path + ": " + ec.message());
  }
}

std::string DirectoryName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& path) {
  std::string name = FileName(path);
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

int64_t FileLength(const std::string& path) {
  std::error_code ec;
  auto n = stdfs::file_size(path, ec);
  if (ec) throw std::runtime_error("cannot read the length of " + path + ": " + ec.message());
  return static_cast<int64_t>(n);
}

namespace {

// Reads the whole file into `out`, which has resize(n) and data(): room for
// the length the file has now, more if it grows while being read. Returns
// how many bytes were read; `out` may hold more room than that.
template <typename Buffer>
size_t ReadWhole(const std::string& path, Buffer& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path, errno);
  struct stat st {};
  size_t room = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
  out.resize(room);
  size_t used = 0;
  while (true) {
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Fail("cannot read", path, err);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  return used;
}

// Room that is not cleared when made or grown (what was read is kept).
class UnclearedRoom {
 public:
  void resize(size_t n) {
    std::unique_ptr<uint8_t[]> more = std::make_unique_for_overwrite<uint8_t[]>(n);
    if (size_ != 0) std::memcpy(more.get(), data_.get(), std::min(size_, n));
    data_ = std::move(more);
    size_ = n;
  }
  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }
  std::unique_ptr<uint8_t[]> Take() { return std::move(data_); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

}  // namespace

std::vector<uint8_t> ReadAllBytes(const std::string& path) {
  // Straight into the result.
  std::vector<uint8_t> out;
  out.resize(ReadWhole(path, out));
  return out;
}

FileBytes ReadFileBytes(const std::string& path) {
  UnclearedRoom room;
  FileBytes bytes;
  bytes.size_ = ReadWhole(path, room);
  bytes.data_ = room.Take();
  return bytes;
}

std::string ReadAllText(const std::string& path) {
  auto bytes = ReadAllBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteAllText(const std::string& path, std::string_view text) {
  // An existing file is written over in place and then cut to the new
  // length, instead of being emptied first: emptying drops its cached pages
  // and its blocks, and the write then takes fresh ones, which costs about as
  // much as the write itself for a file of a few megabytes. The file ends
  // with the same bytes either way; a write that fails leaves only what was
  // written, as emptying first would.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot open", path, errno);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t length = static_cast<off_t>(text.size());
  const char* p = text.data();
  size_t left = text.size();
  auto fail = [&](int err) {
    if (regular) (void)::ftruncate(fd, static_cast<off_t>(text.size() - left));
    ::close(fd);
    Fail("cannot write", path, err);
  };
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (regular && st.st_size > length && ::ftruncate(fd, length) != 0) fail(errno);
  if (::close(fd) != 0) Fail("cannot write", path, errno);
}

void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteAllText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Whether `name` is `base` + ".tmp" + one or more digits: the temporary name
// of an earlier save of `base`.
bool IsLeftoverOf(std::string_view name, std::string_view base) {
  constexpr std::string_view kTmp = ".tmp";
  if (name.size() <= base.size() + kTmp.size()) return false;
  if (name.substr(0, base.size()) != base || name.substr(base.size(), kTmp.size()) != kTmp) return false;
  for (char c : name.substr(base.size() + kTmp.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void RemoveSaveLeftovers(const std::string& path) {
  const std::string dir = DirectoryName(path);
  const std::string base = FileName(path);
  std::error_code ec;
  for (stdfs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsLeftoverOf(name, base)) continue;
    std::error_code removeError;
    if (it->is_regular_file(removeError)) stdfs::remove(it->path(), removeError);
  }
}

namespace {

void WriteAll(int fd, const void* data, size_t size, const std::string& what) {
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", what, errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) Fail("cannot flush", what, errno);
}

// Closes the descriptor and, unless released, removes the named temporary.
struct TemporaryFile {
  int fd = -1;
  std::string name;  // empty while the file has no name
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
};

// Gives the open file `fd` (made without a name) the name `tmp`.
bool LinkUnnamed(int fd, const std::string& tmp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

void WriteAllBytesAtomic(const std::string& path, const void* data, size_t size) {
  const std::string dir = DirectoryName(path);
  RemoveSaveLeftovers(path);
  std::random_device rd;
  auto tmpName = [&] { return path + ".tmp" + std::to_string(rd() % 1000000); };

  TemporaryFile tmp;
  // The file is made without a name where the file system allows it and is
  // named only once its bytes are on disk, just before the rename; a save
  // killed while writing then leaves nothing behind.
  tmp.fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (tmp.fd >= 0) {
    WriteAll(tmp.fd, data, size, path);
    for (int attempt = 0; tmp.name.empty(); ++attempt) {
      std::string name = tmpName();
      if (LinkUnnamed(tmp.fd, name)) {
        tmp.name = name;
      } else if (errno != EEXIST || attempt >= 100) {
        // It cannot be named (no /proc, say): write a named one instead.
        ::close(tmp.fd);
        tmp.fd = -1;
        break;
      }
    }
  }
  if (tmp.fd < 0) {
    for (int attempt = 0; tmp.fd < 0; ++attempt) {
      std::string name = tmpName();
      tmp.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (tmp.fd >= 0) {
        tmp.name = name;
      } else if (errno != EEXIST || attempt >= 100) {
        Fail("cannot create", name, errno);
      }
    }
    WriteAll(tmp.fd, data, size, tmp.name);
  }
  ::close(tmp.fd);
  tmp.fd = -1;
  if (::rename(tmp.name.c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
  tmp.name.clear();
  // Make the rename itself durable.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool FileHolds(const std::string& path, const void* data, size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == size;
  const char* expected = static_cast<const char*>(data);
  char buf[1 << 16];
  size_t done = 0;
  while (same) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && done == size;
      break;
    }
    const size_t got = static_cast<size_t>(n);
    same = done + got <= size && std::memcmp(buf, expected + done, got) == 0;
    done += got;
  }
  ::close(fd);
  return same;
}

bool TryAppendText(const std::string& path, std::string_view text) {
  return AppendTextReporting(path, text).Ok();
}

AppendResult AppendTextReporting(const std::string& path, std::string_view text) {
  AppendResult result;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.error = "cannot open " + path + ": " + std::strerror(errno);
    return result;
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = "cannot write " + path + ": " + std::strerror(errno);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
    result.written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && result.error.empty()) result.error = "cannot close " + path + ": " + std::strerror(errno);
  return result;
}

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (it->is_regular_file(fec)) out.push_back(it->path().string());
  }
  if (ec) throw std::runtime_error("cannot list " + dir + ": " + ec.message());
  return out;
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  bool removed = stdfs::remove(path, ec);
  if (ec) throw std::runtime_error("cannot delete " + path + ": " + ec.message());
  return removed;
}

}  // namespace engine::fs
