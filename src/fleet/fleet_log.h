// The log file of one fleet run, in the data folder: every event and the
// summary, each line with its local time.
#pragma once

#include <cstdio>
#include <string>

namespace skyloft::fleet {

class FleetLog {
 public:
  // Opens a new file in `dir` (made when missing), named by the run's start
  // ("fleet-2027-01-01-193000.log"); throws std::runtime_error when it cannot.
  explicit FleetLog(const std::string& dir);
  ~FleetLog();
  FleetLog(const FleetLog&) = delete;
  FleetLog& operator=(const FleetLog&) = delete;

  void Line(const std::string& text);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace skyloft::fleet
