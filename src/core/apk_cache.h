// The downloaded package files in the persistent data folder.
#pragma once

#include <string>

namespace skyloft {

// Deletes every file directly in `folder` whose extension is exactly ".apk"
// (case-sensitive; subfolders are left alone), with its validator file, and
// validator files left without their package file. Returns how many package
// files were deleted.
int DeleteApkFiles(const std::string& folder);

// The file beside a downloaded file that holds the server's validator of the
// bytes in it (a strong ETag or a Last-Modified date): the file's path with
// this suffix.
inline constexpr const char* kValidatorSuffix = ".validator";
std::string ValidatorPath(const std::string& downloadedFile);

// Deletes a downloaded file and its validator file, each when present.
// Returns whether the downloaded file was there; throws when a deletion fails.
bool DeleteDownloadedFile(const std::string& path);

}  // namespace skyloft
