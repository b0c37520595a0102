// A resumable download of one URL into one file. Each Start begins a run on
// the MonoMgr host: a HEAD request for the length (a request for the first
// byte where the server refuses HEAD), then a range request for what the
// file still lacks; the bytes are written as they arrive and the fraction on
// disk is reported once per frame. A run ends with exactly one of callback
// (complete), errorHandler (failed) or pauseHandler (paused), never inside
// Start, and always after the file is closed.
//
// Every byte written is of the server's file. A reply counts only when it
// is the file the first reply announced: a 206 of the same total length and
// validator that starts at or before the byte asked for, or a 200 that is
// the whole file at that length. Any other status, or a Content-Encoding
// nobody asked for, fails the run with its reason, and nothing of its body
// is written. A reply of another version of the file starts the run again
// from byte 0 with a fresh HEAD, once; a second one fails it ("keeps
// changing").
//
// The next run resumes a partial file only when it is known to be a prefix
// of the server's file: the validator of the reply that wrote it (a strong
// ETag, else Last-Modified) is stored beside it (ValidatorPath) and equals
// the server's now; it is sent with the range request in If-Range. A partial
// file without one is downloaded again from byte 0. A file exactly as long
// as the server's with no stored validator counts complete. Nothing past the
// announced length is written; a server file of 0 bytes makes an empty file.
//
// Tasks are shared: make them with std::make_shared (DownloadMgr does). A
// run keeps its task alive until it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "download/download_handlers.h"
#include "engine/loop/routine.h"

namespace MyFramework {

class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  DownloadTask(std::string url, std::string savePath, DownloadProgressHandler progressHandler,
               DownloadErrorHandler errorHandler, DownloadAction pauseHandler, DownloadAction callBack);

  // Starts a run, unless a run of this task is still active: that run goes
  // on (it reads `paused` at its next poll), so one file never has two runs.
  void Start();
  // The running run notices the flag at its next poll and ends with
  // pauseHandler (or with callback when the bytes of that step complete the
  // file).
  void Pause() { paused = true; }
  // Clears the flag and starts a run that resumes from the bytes on disk.
  void Continue();
  // Does nothing: no caller needs a cancelled download yet.
  void Cancel() {}

  bool IsPausing() const { return paused; }
  // Whether a run of this task has begun and not yet ended.
  bool IsRunning() const { return running_; }
  // The length the server gave in the last run's HEAD reply; -1 before one.
  int64_t ContentLength() const { return contentLength_; }

  std::string url;
  std::string savePath;
  DownloadProgressHandler progressHandler;
  DownloadErrorHandler errorHandler;
  DownloadAction pauseHandler;
  DownloadAction callback;
  // The pause request; callers may set and clear it directly.
  bool paused = false;

  // How a run treats bytes already in the file.
  enum class ResumeRule {
    // Resumed only with the server's validator stored beside them; a file
    // exactly as long as the server's with none counts complete (the
    // device checks what it installs).
    Validated,
    // Resumed only with the server's validator stored beside them; any
    // other file is replaced, as curl does.
    ValidatedOnly,
    // Resumed by their length unless a stored validator names another
    // version, as wget -c does; a file as long as the server's is complete.
    ByLength,
  };
  ResumeRule resumeRule = ResumeRule::Validated;

  // Whether a reply of Content-Type text/html fails the run instead of being
  // written: set for downloads of packages, which are never web pages. A
  // generic download saves what the server serves.
  bool refuseWebPages = false;

  // A savePath that stands for standard output: written from byte 0 as a
  // stream, never resumed, no validator kept.
  static constexpr const char* kStandardOutput = "-";

  // How many bytes of a range reply a run lets the network hold before they
  // are written: bounds the memory of a download, whatever the file's size.
  // The bytes are written as they arrive, not once per frame, so a few MiB
  // keep a loopback transfer at full speed (bench/download.sh).
  static constexpr size_t kHeldBodyLimit = 4u << 20;

 private:
  struct RunScope;
  static engine::Routine WebRequestWrapper(std::shared_ptr<DownloadTask> self, std::string url,
                                           std::string savePath, DownloadProgressHandler progressHandler,
                                           DownloadErrorHandler errorHandler, DownloadAction pauseHandler,
                                           DownloadAction callback);
  bool running_ = false;
  int64_t contentLength_ = -1;
};

using DownloadTaskPtr = std::shared_ptr<DownloadTask>;

}  // namespace MyFramework
