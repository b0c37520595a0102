// The parts of one run of a DownloadTask that do not wait: opening or
// resuming the file, sending the range request, and one poll of its reply.
// The task's routine strings them together with its waits; each part throws
// a DownloadFailure (or any std::exception from the file) to end the run.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "download/download_task.h"
#include "download/server_reply.h"
#include "engine/io/write_locked_file.h"
#include "engine/net/body_file_writer.h"

namespace engine {
class WebRequest;
}

namespace MyFramework {

// A failure of a run: the text the error handler gets, and the one logged.
class DownloadFailure : public std::runtime_error {
 public:
  explicit DownloadFailure(const std::string& text, std::string logText = {})
      : std::runtime_error(text), logText_(logText.empty() ? text : std::move(logText)) {}
  const std::string& LogText() const { return logText_; }

 private:
  std::string logText_;
};

class DownloadRun {
 public:
  // `rule`: how bytes already in the file are treated (DownloadTask's).
  DownloadRun(std::string url, std::string savePath, size_t heldBodyLimit, DownloadTask::ResumeRule rule);

  // What the server announced; set before OpenOrResume.
  ServerFile server;
  // A reply of Content-Type text/html fails the run (DownloadTask's).
  bool refuseWebPages = false;

  // Opens the file and keeps of its bytes only what the resume rule takes
  // for a prefix of the server's file; anything else is downloaded from
  // byte 0. Returns whether the file is complete already.
  bool OpenOrResume();

  // Sends the request for the bytes the file lacks.
  void SendRange();

  enum class Poll { Receiving, Complete, Changed };
  // Checks the reply once its headers are in, then counts what the writer
  // has put on disk. Changed: the reply is of another version of the file
  // than the one announced (see ChangeReason); nothing of it was written.
  Poll Receive();
  const std::string& ChangeReason() const { return changeReason_; }

  // Drops the bytes on disk and closes the file, for a fresh start.
  void StartOver();
  // Stops the transfer and closes the file; the bytes on disk stay.
  void Close();

  int64_t FileLength() const { return fileLength_; }

 private:
  void Place(const ReplyVerdict& verdict);
  void Discard();
  [[noreturn]] void FailWholeFileOfWrongLength(int64_t bytes, bool more);

  std::string url_;
  std::string savePath_;
  size_t heldBodyLimit_;
  DownloadTask::ResumeRule rule_;
  // The target is standard output: a stream from byte 0, no seeking.
  bool stream_ = false;
  engine::WriteLockedFile fs_;
  // Writes the range reply into `fs_` on a thread of its own as it arrives;
  // each poll only reads how far it has come. Declared after the file: it
  // stops before the file closes.
  engine::BodyFileWriter writer_;
  std::shared_ptr<engine::WebRequest> request_;
  // Empty for a target that keeps none (a device such as /dev/null).
  std::string validatorPath_;
  int64_t fileLength_ = 0;
  // Whether the place of the reply's first byte in the file is settled,
  // and that place: the writer started there.
  bool placed_ = false;
  int64_t placedAt_ = 0;
  // A whole-file reply of unknown length: it counts only once it has ended
  // at the announced length.
  bool lengthUnchecked_ = false;
  std::string changeReason_;
};

}  // namespace MyFramework
