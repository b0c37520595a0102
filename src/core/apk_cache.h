// The downloaded package files in the persistent data folder.
#pragma once

#include <string>

namespace skyloft {

// Deletes every file directly in `folder` whose extension is exactly ".apk"
// (case-sensitive; subfolders are left alone). Returns how many were deleted.
int DeleteApkFiles(const std::string& folder);

}  // namespace skyloft
