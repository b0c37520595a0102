// Reading zip archives (asset packages, package files on the device).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// The archive could not be opened: `cause` is libzip's reason alone ("Not a
// zip archive"); what() names the file too.
struct ZipOpenError : std::runtime_error {
  ZipOpenError(const std::string& path, std::string why)
      : std::runtime_error("cannot open archive " + path + ": " + why), cause(std::move(why)) {}
  std::string cause;
};

class ZipArchive {
 public:
  // Opens an archive for reading; throws ZipOpenError naming the file and
  // the reason when it is missing or not a zip archive.
  explicit ZipArchive(const std::string& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The names of the entries, in archive order (folders end in "/").
  std::vector<std::string> EntryNames() const;
  bool Contains(const std::string& name) const;
  // The bytes of an entry; none when there is no such entry. Throws when
  // the entry cannot be read (a damaged archive).
  std::optional<std::vector<uint8_t>> Read(const std::string& name) const;
  std::optional<std::string> ReadText(const std::string& name) const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes a zip archive, for builds and tests that make packages.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  void Add(const std::string& name, const std::vector<uint8_t>& bytes);
  void Add(const std::string& name, const std::string& text);
  // Writes the archive out; throws on failure. Called by the destructor when
  // not called before (errors are then swallowed).
  void Close();

 private:
  std::string path_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
