#include "fleet/fleet_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "engine/io/file_system.h"

namespace skyloft::fleet {

namespace {

std::string Stamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

}  // namespace

FleetLog::FleetLog(const std::string& dir) {
  try {
    engine::fs::CreateDirectories(dir);
  } catch (const std::exception& e) {
    throw std::runtime_error("the fleet's log folder " + dir + " cannot be made: " + e.what());
  }
  const std::string base = dir + "/fleet-" + Stamp("%Y-%m-%d-%H%M%S");
  // Runs started in the same second get files of their own.
  for (int n = 1;; ++n) {
    path_ = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".log";
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      file_ = ::fdopen(fd, "w");
      break;
    }
    if (errno != EEXIST || n > 100) {
      throw std::runtime_error("the fleet's log file " + path_ + " cannot be made: " + std::strerror(errno));
    }
  }
}

FleetLog::~FleetLog() {
  if (file_) std::fclose(file_);
}

void FleetLog::Line(const std::string& text) {
  if (!file_) return;
  std::fprintf(file_, "%s %s\n", Stamp("%Y-%m-%d %H:%M:%S").c_str(), text.c_str());
  std::fflush(file_);
}

}  // namespace skyloft::fleet
