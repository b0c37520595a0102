// The downloaded package files in the persistent data folder: the one place
// where such a file is deleted, after its installation, at quit and by the
// self-update's cleanup. Whatever is kept beside a package file goes with it
// here.
#pragma once

#include <optional>
#include <string>

namespace skyloft {

// Deletes one package file and the validator file kept beside it; a file that is already gone is no error. A file
// that cannot be deleted is logged with its path and reason. Returns whether
// a file was deleted.
bool DeletePackageFile(const std::string& path);

// Whether the file name is one of a package file: it ends in ".apk"
// (case-sensitive), the name ".apk" alone included.
bool IsPackageFileEnding(const std::string& fileName);

// Whether a package file name from a catalogue may become a path in a
// folder: a plain file name, not empty, not "." or "..", without "/", "\" or
// NUL.
bool IsPlainFileName(const std::optional<std::string>& name);
// Why a catalogue's package file name may not be downloaded, handed to the
// installer and deleted after the install; empty when it may: a plain file
// name that ends in ".apk" (as the quit sweep matches it) with a name before
// it, and not the installer's own "installer.apk". Other names could
// overwrite and then delete the app's own files.
std::string PackageFileNameProblem(const std::optional<std::string>& name);
// Deletes every package file directly in `folder` (subfolders are left
// alone). Returns how many were deleted.
int DeletePackageFiles(const std::string& folder);

}  // namespace skyloft
