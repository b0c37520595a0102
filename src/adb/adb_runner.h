// Runs adb for one headset: the program and its arguments as a vector, each
// call with its time limit. Blocking; called on the host's worker threads.
//
// `adb shell` joins its arguments into one line that the headset's shell
// reads, so Shell() takes only words that are fixed texts of this host or
// checked package names (android_package_name.h) and refuses anything else
// before a program runs.
#pragma once

#include <memory>
#include <atomic>
#include <string>
#include <vector>

#include "engine/process/child_process.h"

namespace skyloft::adb {

struct AdbResult {
  bool ok = false;          // adb ran and exited 0
  bool headsetGone = false; // adb says the headset is not (or no longer) there
  bool noAnswer = false;    // adb did not answer within its time limit
  bool tooLong = false;     // adb printed more than the limit and was stopped
  int exitStatus = -1;      // adb's exit status; -1 when it did not exit by itself
  std::string out;
  std::string err;          // what adb said on standard error
  std::string problem;      // why it failed, one line
};

class AdbRunner {
 public:
  // The most an answer of the headset may be: a package list or a version
  // is far smaller, so more means adb prints without end. The catalogue file
  // may be larger.
  static constexpr size_t kMaxAnswerBytes = size_t{16} << 20;
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  // `program`: the full path of adb; `serial` may be empty (the one headset).
  AdbRunner(std::string program, std::string serial, std::shared_ptr<std::atomic<bool>> stop = nullptr);

  // adb [-s SERIAL] ARGS...; adb is stopped when it prints more than
  // `maxBytes`, and the call fails.
  AdbResult Run(const std::vector<std::string>& args, double seconds, size_t maxBytes = kMaxAnswerBytes) const;
  // adb [-s SERIAL] shell WORDS...: every word must be safe for the shell
  // (a fixed text of the host: letters, digits, "._-/:=" only).
  AdbResult Shell(const std::vector<std::string>& words, double seconds) const;
  // adb [-s SERIAL] exec-out cat PATH, with the path checked.
  AdbResult ReadFile(const std::string& devicePath, double seconds) const;

  const std::string& Program() const { return program_; }
  const std::string& Serial() const { return serial_; }

  // Whether adb's words mean the headset is not reachable.
  static bool SaysHeadsetGone(const std::string& text);
  // Whether a word may go into a line the headset's shell reads.
  static bool IsSafeShellWord(const std::string& word);

 private:
  std::string program_;
  std::string serial_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace skyloft::adb
