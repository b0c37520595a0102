#include "adb/adb_runner.h"

#include <stdexcept>

#include "adb/android_package_name.h"
#include "engine/io/escaped_text.h"

namespace skyloft::adb {

AdbRunner::AdbRunner(std::string program, std::string serial, std::shared_ptr<std::atomic<bool>> stop)
    : program_(std::move(program)), serial_(std::move(serial)), stop_(std::move(stop)) {}

bool AdbRunner::SaysHeadsetGone(const std::string& text) {
  for (const char* words : {"no devices", "not found", "device offline", "unauthorized", "no emulators",
                            "device still authorizing", "closed"}) {
    if (text.find(words) != std::string::npos) return true;
  }
  return false;
}

// An empty word is refused too, since it would vanish when adb joins the words into one line.
// "versionName=1" passes; "a b" and "a;b" do not.
bool AdbRunner::IsSafeShellWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == '/' || c == ':' || c == '=';
    if (!plain) return false;
  }
  return true;
}

AdbResult AdbRunner::Run(const std::vector<std::string>& args, double seconds, size_t maxBytes) const {
  std::vector<std::string> argv{program_};
  if (!serial_.empty()) {
    argv.push_back("-s");
    argv.push_back(serial_);
  }
  argv.insert(argv.end(), args.begin(), args.end());
  engine::process::ChildProcessOptions options;
  options.timeoutSeconds = seconds;
  options.stop = stop_;
  options.maxOutputBytes = maxBytes;
  engine::process::ChildProcessResult r = engine::process::RunChildProcess(argv, options);
  AdbResult result;
  result.out = r.out;
  result.err = r.err;
  result.exitStatus = r.exited ? r.exitStatus : -1;
  result.ok = r.Succeeded();
  if (!result.ok) {
    // adb's own words, which may be anything: escaped for the log and the
    // terminal.
    result.problem = "adb " + (args.empty() ? std::string() : args[0]) + ": " + engine::EscapeControls(r.Problem());
    result.noAnswer = r.timedOut;
    result.tooLong = r.tooMuchOutput;
    result.headsetGone = r.started && !r.timedOut && !r.stopped && !r.tooMuchOutput && SaysHeadsetGone(r.err + "\n" + r.out);
  }
  return result;
}

AdbResult AdbRunner::Shell(const std::vector<std::string>& words, double seconds) const {
  for (const auto& w : words) {
    if (!IsSafeShellWord(w)) throw std::invalid_argument("refused to send \"" + w + "\" to the headset's shell");
  }
  std::vector<std::string> args{"shell"};
  args.insert(args.end(), words.begin(), words.end());
  return Run(args, seconds);
}

AdbResult AdbRunner::ReadFile(const std::string& devicePath, double seconds) const {
  if (!IsPlainDevicePath(devicePath)) {
    throw std::invalid_argument("refused to read \"" + devicePath + "\" on the headset: not a plain path");
  }
  return Run({"exec-out", "cat", devicePath}, seconds, kMaxFileBytes);
}

}  // namespace skyloft::adb
