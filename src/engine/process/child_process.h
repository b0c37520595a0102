// Running another program and collecting what it prints, through GLib's
// GSubprocess: the program and its arguments go as a vector, never through a
// shell, its input is closed, and it is stopped once its time limit passes.
//
//   auto r = engine::process::RunChildProcess({"adb", "devices", "-l"}, {.timeoutSeconds = 20});
//   if (!r.Succeeded()) ... r.Problem() ...
//
// The call blocks until the program ends: run it on a worker thread
// (background_jobs.h), never on the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::process {

struct ChildProcessOptions {
  double timeoutSeconds = 30;
  // Set from another thread to stop the program early (the app quits).
  std::shared_ptr<std::atomic<bool>> stop;
  // The most it may print, its output and error together; a program that
  // prints more is stopped (0: no limit).
  size_t maxOutputBytes = 0;
};

struct ChildProcessResult {
  bool started = false;    // false: the program could not be run (see error)
  bool timedOut = false;   // stopped when its time limit passed
  bool stopped = false;    // stopped because `stop` was set
  bool tooMuchOutput = false;  // stopped for printing more than maxOutputBytes
  bool exited = false;     // ended normally (not by a signal)
  int exitStatus = -1;
  std::string out;         // its standard output (cut at the limit)
  std::string err;         // its standard error (cut at the limit)
  std::string error;       // why it could not be started, or how it ended

  bool Succeeded() const { return started && exited && exitStatus == 0; }
  // One line for a log: the error, or the exit status with the last line the
  // program printed on standard error (or output).
  std::string Problem() const;
};

// Runs `argv` (argv[0] is looked up on PATH when it has no "/"). Never throws
// for the program's faults; they are in the result.
ChildProcessResult RunChildProcess(const std::vector<std::string>& argv, const ChildProcessOptions& options = {});

// Ends every program that RunChildProcess runs now (SIGKILL), and every one
// it would start from now on fails at once: the app is ending. Safe to call
// from a signal handler (engine::OnStopSignal), so that a program that hangs
// does not outlive an app ended by a signal.
void EndRunningChildren();

// The full path of a program on PATH (or the path itself when it names an
// executable file); none when there is none.
std::optional<std::string> FindProgram(const std::string& name);

}  // namespace engine::process
