// What `check-server` checks of a content server: the files the installer
// reads there and, for each file it downloads, what its download needs (a
// length from HEAD, ranges, a validator, If-Range, no forced encoding). Each
// check prints one line naming the file, the check and what the server
// answered.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace engine {
class WebRequest;
}

namespace skyloft::cli {

class ServerCheck {
 public:
  // `base`: the server's base address; `dev`: check the development build's
  // folder instead of the release one. Lines go to `out`.
  ServerCheck(std::string base, bool dev, std::FILE* out);

  // Version.json, its installer build and UpdateContent.txt.
  void CheckUpdateFiles();
  // Every package of a catalogue file as the main app writes it.
  void CheckCatalogue(const std::string& path);
  // What a download of one file needs; `name` is how the lines call it.
  void CheckDownload(const std::string& name, const std::string& url);

  int Checks() const { return checks_; }
  int Failures() const { return failures_; }

 private:
  void Pass(const std::string& name, const std::string& check, const std::string& answer);
  void Fail(const std::string& name, const std::string& check, const std::string& answer);
  void Note(const std::string& name, const std::string& check, const std::string& answer);
  // The text of a small file, or none after a failed line.
  bool FetchText(const std::string& name, const std::string& url, std::string& text);

  std::string base_;
  std::string folder_;  // the update files' folder, below base_
  bool dev_;
  std::FILE* out_;
  int checks_ = 0;
  int failures_ = 0;
};

}  // namespace skyloft::cli
