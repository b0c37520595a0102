// The downloaded package files in the persistent data folder: the one place
// where such a file is deleted, after its installation, at quit and by the
// self-update's cleanup. Whatever is kept beside a package file goes with it
// here.
#pragma once

#include <string>

namespace skyloft {

// Deletes one package file and the validator file kept beside it; a file that is already gone is no error. A file
// that cannot be deleted is logged with its path and reason. Returns whether
// a file was deleted.
bool DeletePackageFile(const std::string& path);

// Whether the file name is one of a package file: it ends in ".apk"
// (case-sensitive), the name ".apk" alone included.
bool IsPackageFileEnding(const std::string& fileName);

// Deletes every package file directly in `folder` (subfolders are left
// alone). Returns how many were deleted.
int DeletePackageFiles(const std::string& folder);

}  // namespace skyloft
