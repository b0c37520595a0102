// File and folder operations of the engine layer. Failures are exceptions
// (std::runtime_error with the path and the system's reason), except where a
// function says it reports them by its result.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::fs {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; nothing when it exists.
void CreateDirectories(const std::string& path);
// The folder part of a path ("a/b/c.txt" -> "a/b"); empty when there is none.
std::string DirectoryName(const std::string& path);
std::string FileName(const std::string& path);
// The extension with its dot (".apk"), as written; empty when there is none.
std::string Extension(const std::string& path);
int64_t FileLength(const std::string& path);

std::string ReadAllText(const std::string& path);
std::vector<uint8_t> ReadAllBytes(const std::string& path);
// A file's bytes, read into memory that is not cleared first (a vector's
// would be): for callers that only look at the bytes, such as loaders.
class FileBytes {
 public:
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::span<const uint8_t>() const { return {data_.get(), size_}; }

 private:
  friend FileBytes ReadFileBytes(const std::string& path);
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};
// The same as ReadAllBytes (and the same errors), into a FileBytes.
FileBytes ReadFileBytes(const std::string& path);
void WriteAllText(const std::string& path, std::string_view text);
void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes to a temporary file in the same folder, flushes it to disk and
// renames it over `path`, so a crash leaves either the old or the new file.
// The temporary file has no name until its bytes are on disk (where the file
// system allows), then `path` + ".tmp" + digits until the rename; a save first
// removes such files that earlier saves of `path` left behind when killed.
void WriteAllBytesAtomic(const std::string& path, const void* data, size_t size);
// Removes the files an atomic save of `path` killed before its rename left
// in its folder: exactly `path` + ".tmp" + one or more digits.
void RemoveSaveLeftovers(const std::string& path);
// Whether `path` is a regular file holding exactly these bytes. False when it
// is missing, unreadable or different.
bool FileHolds(const std::string& path, const void* data, size_t size);
// Appends, creating the file when missing. Returns false when the file could
// not be opened or written (the caller decides what that means).
bool TryAppendText(const std::string& path, std::string_view text);
// The outcome of an append: how many bytes reached the file, and the
// system's reason ("cannot open PATH: Is a directory") when not all did.
struct AppendResult {
  size_t written = 0;
  std::string error;
  bool Ok() const { return error.empty(); }
};
// Appends like TryAppendText and says how far it got, so a caller that
// tries again later can send only the rest.
AppendResult AppendTextReporting(const std::string& path, std::string_view text);

// The regular files directly in `dir` (no subfolders), as full paths.
std::vector<std::string> ListFiles(const std::string& dir);
// Returns whether a file was deleted.
bool DeleteFile(const std::string& path);

}  // namespace engine::fs
