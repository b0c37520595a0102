#include "download/download_task.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "download/download_validator.h"
#include "core/log_mgr.h"
#include "core/mono_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/write_locked_file.h"
#include "engine/net/body_file_writer.h"
#include "engine/net/web_request.h"
#include "engine/text/plain_text.h"

namespace MyFramework {

namespace {

using engine::Trim;

// A whole, non-negative decimal number and nothing else.
std::optional<int64_t> ParseLength(std::string_view s) {
  s = Trim(s);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// The first byte of "bytes FIRST-LAST/TOTAL" (TOTAL may be "*").
std::optional<int64_t> ParseContentRangeStart(std::string_view s) {
  s = Trim(s);
  if (s.substr(0, 6) != "bytes ") return std::nullopt;
  s.remove_prefix(6);
  auto dash = s.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return ParseLength(s.substr(0, dash));
}

// The fraction on disk as a single-precision division. Past 16 MiB that
// division can round up to 1 before the file is complete; a run never
// reports 1, so that becomes the largest float below it.
float Fraction(int64_t fileLength, int64_t requestLength) {
  float f = static_cast<float>(fileLength) / static_cast<float>(requestLength);
  if (f >= 1.0f) f = std::nextafter(1.0f, 0.0f);
  return f;
}

// The validator of a reply that names the server's version of the file: a
// strong ETag, else Last-Modified exactly as received; empty when it has
// neither. A weak ETag does not promise the same bytes.
std::string ValidatorOf(const engine::WebRequest& reply) {
  if (auto etag = reply.GetResponseHeader("ETag"); etag && !etag->empty() && etag->rfind("W/", 0) != 0) return *etag;
  if (auto modified = reply.GetResponseHeader("Last-Modified"); modified && !modified->empty()) return *modified;
  return {};
}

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
    engine::fs::DeleteFile(path);
  } else if (ReadValidator(path) != validator) {
    engine::fs::WriteAllText(path, validator);
  }
}

}  // namespace

// Marks the task's run active for as long as the run's frame lives, also when
// the run is discarded by its host while it waits.
struct DownloadTask::RunScope {
  explicit RunScope(DownloadTask& t) : task(t) { task.running_ = true; }
  ~RunScope() { End(); }
  void End() { task.running_ = false; }
  DownloadTask& task;
};

DownloadTask::DownloadTask(std::string url, std::string savePath, DownloadProgressHandler progressHandler,
                           DownloadErrorHandler errorHandler, DownloadAction pauseHandler, DownloadAction callBack)
    : url(std::move(url)),
      savePath(std::move(savePath)),
      progressHandler(std::move(progressHandler)),
      errorHandler(std::move(errorHandler)),
      pauseHandler(std::move(pauseHandler)),
      callback(std::move(callBack)) {}

void DownloadTask::Start() {
  if (running_) return;
  auto self = weak_from_this().lock();
  if (!self) throw std::logic_error("a DownloadTask must be owned by a std::shared_ptr to start: " + url);
  MonoMgr::Instance()->StartCoroutine(
      WebRequestWrapper(self, url, savePath, progressHandler, errorHandler, pauseHandler, callback));
}

void DownloadTask::Continue() {
  paused = false;
  Start();
}

engine::Routine DownloadTask::WebRequestWrapper(std::shared_ptr<DownloadTask> self, std::string url,
                                                std::string savePath, DownloadProgressHandler progressHandler,
                                                DownloadErrorHandler errorHandler, DownloadAction pauseHandler,
                                                DownloadAction callback) {
  RunScope scope(*self);
  engine::WriteLockedFile fs;
  // Writes the range reply into `fs` on a thread of its own as it arrives;
  // each step only reads how far it has come. Declared after the file: it
  // stops before the file closes, also when the run is discarded.
  engine::BodyFileWriter writer;
  auto closeFile = [&] {
    writer.Stop();
    fs.Close();
  };
  std::string failure;  // set: the run ends through errorHandler

  // Ends the run through errorHandler: file closed first, the text logged.
  auto fail = [&](const std::string& text, const std::string& logText) {
    closeFile();
    scope.End();
    LogMgr::Error(logText);
    if (errorHandler) errorHandler(text);
  };

  bool success = false;
  auto headRequest = engine::WebRequest::Head(url);
  co_yield headRequest->Send();

  if (std::string error = headRequest->Error(); !error.empty()) {
    fail(error, error + " " + url);
    co_return;
  }

  int64_t requestLength = 0;
  {
    auto header = headRequest->GetResponseHeader("Content-Length");
    auto length = header ? ParseLength(*header) : std::nullopt;
    if (!length) {
      std::string text = header ? "the server gave an unusable Content-Length \"" + *header + "\" for " + url
                                : "the server gave no Content-Length for " + url;
      fail(text, text);
      co_return;
    }
    requestLength = *length;
    self->contentLength_ = requestLength;
  }
  std::string validator = ValidatorOf(*headRequest);
  headRequest.reset();
  std::string validatorPath;

  int64_t fileLength = 0;
  try {
    std::string dir = engine::fs::DirectoryName(savePath);
    if (!dir.empty() && !engine::fs::DirectoryExists(dir)) engine::fs::CreateDirectories(dir);
    fs.Open(savePath);
    fileLength = fs.Length();
    // Only a regular file is resumed, so only one keeps a validator: a
    // device such as /dev/null holds no bytes to compare, and a file beside
    // it would land in /dev.
    if (engine::fs::FileExists(savePath)) validatorPath = ValidatorPath(savePath);
  } catch (const std::exception& ex) {
    failure = ex.what();
  }
  if (!failure.empty()) {
    fail(failure, failure);
    co_return;
  }

  // The bytes on disk are kept only while they are of the server's file:
  // their stored validator matches (or none was stored, by builds that kept
  // none) and there are not more of them than the server has.
  bool restart = fileLength > requestLength;
  if (!restart && fileLength > 0) {
    std::optional<std::string> stored;
    try {
      stored = ReadValidator(validatorPath);
    } catch (const std::exception& ex) {
      failure = ex.what();
    }
    if (!failure.empty()) {
      fail(failure, failure);
      co_return;
    }
    restart = stored && *stored != validator;
  }
  if (!restart && fileLength == requestLength) {
    success = true;
  } else {
    std::shared_ptr<engine::WebRequest> request;
    try {
      if (restart) {
        LogMgr::Log("the file " + savePath + " is not the one at " + url + " now; downloading it again");
        fs.Truncate(0);
        fileLength = 0;
      }
      fs.Seek(fileLength);
      StoreValidator(validatorPath, validator);
    } catch (const std::exception& ex) {
      failure = ex.what();
    }
    if (!failure.empty()) {
      fail(failure, failure);
      co_return;
    }
    request = engine::WebRequest::Get(url);
    request->SetRequestHeader("Range", "bytes=" + std::to_string(fileLength) + "-" + std::to_string(requestLength));
    // A file changed since the HEAD reply comes whole, not as the range.
    if (!validator.empty()) request->SetRequestHeader("If-Range", validator);
    request->SetHeldBodyLimit(kHeldBodyLimit);
    request->Send();
    int64_t index = 0;
    // Whether the place of the reply's first byte in the file is settled,
    // and that place: the writer started there.
    bool placed = false;
    int64_t placedAt = fileLength;

    for (bool firstPass = true;; firstPass = false) {
      if (!firstPass) {
        // Read before the writer's progress: a transfer seen ended here has
        // handed over all its bytes once the writer has finished. Bytes that
        // arrived before a failure are written first; the failure is handled
        // after them.
        const bool transferEnded = request->IsDone();
        const std::string error = request->Error();
        if (request->BodyLength() > index && !placed) {
          // A reply that does not start where it was asked to would be
          // written at the wrong place: move to where its bytes belong.
          placed = true;
          const long code = request->ResponseCode();
          int64_t start = 0;
          if (code == 206) {
            auto range = request->GetResponseHeader("Content-Range");
            auto first = range ? ParseContentRangeStart(*range) : std::nullopt;
            if (!first) {
              failure = "the server answered the range request for " + url + " with an unusable Content-Range \"" +
                        range.value_or("") + "\"";
            } else {
              start = *first;
            }
          }
          // Any other success status carries the whole file, from byte 0:
          // the server's file is no longer the one the bytes on disk are
          // of, or it ignored the range. They are replaced.
          if (failure.empty() && code != 206) {
            try {
              fs.Truncate(0);
              fs.Seek(0);
              fileLength = 0;
              if (auto whole = request->GetResponseHeader("Content-Length")) {
                if (auto n = ParseLength(*whole)) requestLength = *n;
              }
              validator = ValidatorOf(*request);
              StoreValidator(validatorPath, validator);
            } catch (const std::exception& ex) {
              failure = ex.what();
            }
          }
          if (failure.empty() && start > fileLength) {
            failure = "the server answered the range request for " + url + " from byte " + std::to_string(start) +
                      ", past the " + std::to_string(fileLength) + " bytes on disk";
          }
          if (failure.empty() && start != fileLength) {
            try {
              fs.Seek(start);
              fileLength = start;
            } catch (const std::exception& ex) {
              failure = ex.what();
            }
          }
          if (!failure.empty()) {
            request.reset();
            fail(failure, failure);
            co_return;
          }
          placedAt = fileLength;
          // Nothing past the announced length is written.
          writer.Start(request, fs, 0, requestLength - placedAt);
        }
        // The bytes on disk: the writer lets the request drop each one once
        // written, so the held body never waits for a frame. Whether it has
        // finished is read first: then the count below is its last.
        const bool writerFinished = placed && writer.Finished();
        if (placed) {
          index = writer.WrittenTo();
          fileLength = placedAt + index;
        }
        if (failure = writer.Error(); !failure.empty()) {
          request.reset();
          fail(failure, failure);
          co_return;
        }
        if (fileLength >= requestLength) {
          success = true;
          writer.Stop();
          request.reset();
          break;
        }
        const bool allWritten = placed ? writerFinished : request->BodyLength() == 0;
        if (!error.empty() && allWritten) {
          request.reset();
          fail(error, error + " " + url);
          co_return;
        }
        if (transferEnded && error.empty() && allWritten) {
          // Ended without an error but short of the announced length: the
          // bytes stay on disk for the next run to resume from.
          request.reset();
          std::string text = "the download of " + url + " ended after " + std::to_string(fileLength) + " of " +
                             std::to_string(requestLength) + " bytes";
          fail(text, text);
          co_return;
        }
      }

      if (self->paused) {
        writer.Stop();    // nothing more of the reply is written
        request.reset();  // stops the transfer
        fs.Close();
        scope.End();
        if (pauseHandler) pauseHandler();
        co_return;
      }
      if (progressHandler) progressHandler(Fraction(fileLength, requestLength));
      co_yield engine::NextFrame{};
    }
  }

  closeFile();
  scope.End();
  if (success && callback) callback();
}

}  // namespace MyFramework
