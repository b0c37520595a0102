// What `adb install` answered: it went in only when adb exited 0 and said
// "Success"; otherwise the reason, in words a user can act on where adb's
// failure code is a known one (a full disk, a downgrade).
#pragma once

#include <string>

#include "adb/adb_runner.h"

namespace skyloft::adb {

bool InstallSucceeded(const AdbResult& result);
// Why it did not go in: adb's reason, or the last thing it said.
std::string InstallProblem(const AdbResult& result);
// The reason for a person: the known failure codes of the package installer
// explained, the code kept in brackets; other reasons as they are.
std::string ExplainInstallProblem(const std::string& problem);

}  // namespace skyloft::adb
