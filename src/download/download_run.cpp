#include "download/download_run.h"

#include <optional>

#include "core/log_mgr.h"
#include "download/download_validator.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"

namespace MyFramework {

namespace {

// The validator stored beside a file; none when no file holds one. An empty
// path stands for a target that keeps none.
std::optional<std::string> ReadValidator(const std::string& path) {
  if (path.empty() || !engine::fs::FileExists(path)) return std::nullopt;
  return engine::fs::ReadAllText(path);
}

// Stores the validator of the bytes the file is about to get; with none, a
// validator stored for earlier bytes goes.
void StoreValidator(const std::string& path, const std::string& validator) {
  if (path.empty()) return;
  if (validator.empty()) {
    if (engine::fs::FileExists(path)) engine::fs::DeleteFile(path);
  } else if (ReadValidator(path) != validator) {
    engine::fs::WriteAllText(path, validator);
  }
}

}  // namespace

DownloadRun::DownloadRun(std::string url, std::string savePath, size_t heldBodyLimit, DownloadTask::ResumeRule rule)
    : url_(std::move(url)), savePath_(std::move(savePath)), heldBodyLimit_(heldBodyLimit), rule_(rule) {}

bool DownloadRun::OpenOrResume() {
  if (savePath_ == DownloadTask::kStandardOutput) {
    fs_.OpenStandardOutput("standard output");
    stream_ = true;
    fileLength_ = 0;
    return server.length == 0;
  }
  std::string dir = engine::fs::DirectoryName(savePath_);
  if (!dir.empty() && !engine::fs::DirectoryExists(dir)) engine::fs::CreateDirectories(dir);
  fs_.Open(savePath_);
  fileLength_ = fs_.Length();
  // Only a regular file is resumed, so only one keeps a validator: a device
  // such as /dev/null holds no bytes to compare, and a file beside it would
  // land in /dev.
  validatorPath_ = engine::fs::FileExists(savePath_) ? ValidatorPath(savePath_) : std::string();

  if (fileLength_ > 0) {
    const std::optional<std::string> stored = ReadValidator(validatorPath_);
    const bool sameVersion = stored && !server.validator.empty() && *stored == server.validator;
    bool keep = false;
    switch (rule_) {
      case DownloadTask::ResumeRule::Validated:
        keep = fileLength_ == server.length ? !stored || sameVersion : fileLength_ < server.length && sameVersion;
        break;
      case DownloadTask::ResumeRule::ValidatedOnly:
        keep = fileLength_ <= server.length && sameVersion;
        break;
      case DownloadTask::ResumeRule::ByLength:
        keep = fileLength_ <= server.length && (!stored || sameVersion);
        break;
    }
    if (!keep) {
      LogMgr::Log("the file " + savePath_ + " is not known to be the start of the one at " + url_ +
                  "; downloading it from the start");
      fs_.Truncate(0);
      fileLength_ = 0;
      StoreValidator(validatorPath_, "");
    }
  }
  return fileLength_ == server.length;
}

void DownloadRun::SendRange() {
  if (!stream_) fs_.Seek(fileLength_);
  request_ = engine::WebRequest::Get(url_);
  request_->SetRequestHeader("Range",
                             "bytes=" + std::to_string(fileLength_) + "-" + std::to_string(server.length));
  // A file changed since the first reply comes whole, not as the range.
  if (!server.validator.empty()) request_->SetRequestHeader("If-Range", server.validator);
  request_->SetHeldBodyLimit(heldBodyLimit_);
  request_->Send();
  placed_ = false;
  placedAt_ = fileLength_;
  lengthUnchecked_ = false;
}

DownloadRun::Poll DownloadRun::Receive() {
  // Read before the writer's progress: a transfer seen ended here has handed
  // over all its bytes once the writer has finished. Bytes that arrived
  // before a failure are written first; the failure is handled after them.
  const bool transferEnded = request_->IsDone();
  const std::string error = request_->Error();
  if (!placed_ && (request_->BodyLength() > 0 || transferEnded)) {
    // The headers are in: nothing is written before the reply is known to
    // be the file.
    if (!error.empty() && request_->BodyLength() == 0) throw DownloadFailure(error, error + " " + url_);
    ReplyVerdict verdict = CheckRangeReply(*request_, server, fileLength_, url_);
    if (verdict.kind == ReplyVerdict::Kind::Changed) {
      changeReason_ = verdict.reason;
      return Poll::Changed;
    }
    if (verdict.kind == ReplyVerdict::Kind::Refuse) throw DownloadFailure(verdict.reason);
    if (refuseWebPages) {
      if (std::string page = WebPageReason(*request_, url_); !page.empty()) throw DownloadFailure(page, page + " " + url_);
    }
    Place(verdict);
  }
  // The bytes on disk: the writer lets the request drop each one once
  // written, so the held body never waits for a frame. Whether it has
  // finished is read first: then the count below is its last.
  const bool writerFinished = placed_ && writer_.Finished();
  if (placed_) fileLength_ = placedAt_ + writer_.WrittenTo();
  if (std::string failure = writer_.Error(); !failure.empty()) throw DownloadFailure(failure);
  if (fileLength_ >= server.length) {
    if (lengthUnchecked_) {
      // More bytes than the file has, or wait for the end of the body.
      if (request_->BodyLength() > server.length) FailWholeFileOfWrongLength(server.length, true);
      if (!transferEnded) return Poll::Receiving;
      if (!error.empty()) {
        Discard();
        throw DownloadFailure(error, error + " " + url_);
      }
    }
    writer_.Stop();
    request_.reset();
    return Poll::Complete;
  }
  const bool allWritten = placed_ ? writerFinished : request_->BodyLength() == 0;
  if (!allWritten) return Poll::Receiving;
  if (!error.empty()) throw DownloadFailure(error, error + " " + url_);
  if (transferEnded) {
    if (lengthUnchecked_) FailWholeFileOfWrongLength(request_->BodyLength(), false);
    // Ended without an error but short of the announced length: the bytes
    // stay on disk for the next run to resume from.
    throw DownloadFailure("the download of " + url_ + " ended after " + std::to_string(fileLength_) + " of " +
                          std::to_string(server.length) + " bytes");
  }
  return Poll::Receiving;
}

void DownloadRun::Place(const ReplyVerdict& verdict) {
  placed_ = true;
  if (verdict.whole) {
    // The whole file: it replaces the bytes on disk, and its validator (or
    // none) is theirs once they are gone.
    if (!stream_) fs_.Truncate(0);
    fileLength_ = 0;
    lengthUnchecked_ = !verdict.lengthKnown;
  } else {
    // A range that starts before the bytes asked for: its overlap is written
    // in place.
    fileLength_ = verdict.start;
  }
  if (!stream_) fs_.Seek(fileLength_);
  StoreValidator(validatorPath_, verdict.validator);
  placedAt_ = fileLength_;
  // Nothing past the announced length is written.
  writer_.Start(request_, fs_, 0, server.length - placedAt_);
}

void DownloadRun::Discard() {
  writer_.Stop();
  request_.reset();
  // A stream cannot take back what it has written; the failure says so.
  if (!stream_) fs_.Truncate(0);
  fileLength_ = 0;
  StoreValidator(validatorPath_, "");
}

void DownloadRun::FailWholeFileOfWrongLength(int64_t bytes, bool more) {
  std::string reason = WrongLengthReason(*request_, bytes, server, url_, more);
  Discard();
  throw DownloadFailure(reason);
}

void DownloadRun::StartOver() {
  writer_.Stop();
  request_.reset();
  if (fs_.IsOpen() && !stream_) {
    fs_.Truncate(0);
    StoreValidator(validatorPath_, "");
  }
  fileLength_ = 0;
  fs_.Close();
}

void DownloadRun::Close() {
  writer_.Stop();
  request_.reset();
  fs_.Close();
}

}  // namespace MyFramework
