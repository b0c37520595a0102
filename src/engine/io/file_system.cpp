#include "engine/io/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

std::vector<uint8_t> ReadAllBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path, errno);
  std::vector<uint8_t> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Fail("cannot read", path, err);
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::string ReadAllText(const std::string& path) {
  auto bytes = ReadAllBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteAllText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("cannot open", path, errno);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) Fail("cannot write", path, errno);
}

void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteAllText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteAllBytesAtomic(const std::string& path, const void* data, size_t size) {
  std::string dir = DirectoryName(path);
  std::random_device rd;
  std::string tmp = path + ".tmp" + std::to_string(rd() % 1000000);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", tmp, errno);
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      Fail("cannot write", tmp, err);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    Fail("cannot flush", tmp, err);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("cannot replace", path, err);
  }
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
