#include "adb/install_result.h"

#include <sstream>

namespace skyloft::adb {

bool InstallSucceeded(const AdbResult& r) {
  if (!r.ok) return false;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Success") return true;
  }
  return false;
}

std::string InstallProblem(const AdbResult& r) {
  if (!r.ok) return r.problem;
  // Exit 0 without "Success": the last thing adb said.
  std::string last;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return "adb install did not report success" + (last.empty() ? std::string() : ": " + last);
}

std::string ExplainInstallProblem(const std::string& problem) {
  struct Known {
    const char* code;
    const char* meaning;
  };
  static const Known known[] = {
      {"INSTALL_FAILED_INSUFFICIENT_STORAGE", "the headset's storage is full"},
      {"INSTALL_FAILED_VERSION_DOWNGRADE", "a newer version is installed on the headset (a downgrade is refused)"},
      {"INSTALL_FAILED_UPDATE_INCOMPATIBLE", "a version signed by someone else is installed on the headset"},
      {"INSTALL_FAILED_ALREADY_EXISTS", "the package is already installed"},
      {"INSTALL_FAILED_OLDER_SDK", "the headset's system is too old for the package"},
      {"INSTALL_FAILED_NO_MATCHING_ABIS", "the package is not built for the headset's processor"},
      {"INSTALL_PARSE_FAILED_NOT_APK", "the file is not an Android package"},
      {"INSTALL_PARSE_FAILED_NO_CERTIFICATES", "the package is not signed"},
  };
  for (const auto& k : known) {
    if (problem.find(k.code) != std::string::npos) return std::string(k.meaning) + " (" + k.code + ")";
  }
  return problem;
}

}  // namespace skyloft::adb
