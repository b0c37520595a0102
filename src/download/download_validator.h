// The file beside a downloaded file that holds the server's validator of the
// bytes in it (a strong ETag, else the Last-Modified date as received): the
// downloaded file's path with a fixed suffix that does not end in ".apk", so
// the quit sweep of package files never takes it for one. Whoever deletes a
// downloaded file deletes this one with it.
#pragma once

#include <string>

namespace MyFramework {

inline constexpr const char* kValidatorSuffix = ".validator";

inline std::string ValidatorPath(const std::string& downloadedFile) { return downloadedFile + kValidatorSuffix; }

}  // namespace MyFramework
