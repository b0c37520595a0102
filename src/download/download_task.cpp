#include "download/download_task.h"

#include <cmath>
#include <stdexcept>
#include <variant>

#include "core/log_mgr.h"
#include "core/mono_mgr.h"
#include "download/download_run.h"
#include "download/server_reply.h"
#include "engine/net/web_request.h"

namespace MyFramework {

namespace {

// The fraction on disk as a single-precision division. Past 16 MiB that
// division can round up to 1 before the file is complete; a run never
// reports 1, so that becomes the largest float below it.
float Fraction(int64_t fileLength, int64_t requestLength) {
  float f = static_cast<float>(fileLength) / static_cast<float>(requestLength);
  if (f >= 1.0f) f = std::nextafter(1.0f, 0.0f);
  return f;
}

// Why a part of a run failed: the text the error handler gets and the one
// logged. Empty while nothing failed.
struct Failure {
  std::string text;
  std::string logText;
  explicit operator bool() const { return !text.empty() || !logText.empty(); }
};

// Runs one part of a run and turns what it threw into the failure's texts.
template <typename Part>
Failure Attempt(Part&& part) {
  try {
    part();
    return {};
  } catch (const DownloadFailure& ex) {
    return {ex.what(), ex.LogText()};
  } catch (const std::exception& ex) {
    return {ex.what(), ex.what()};
  }
}

// The request for the first byte that stands in for a refused HEAD. Its body
// is not read: a server that sends the whole file instead is held back after
// its first bytes and stopped.
std::shared_ptr<engine::WebRequest> FirstByteRequest(const std::string& url) {
  auto request = engine::WebRequest::Get(url);
  request->SetRequestHeader("Range", "bytes=0-0");
  request->SetHeldBodyLimit(64u << 10);
  request->Send();
  return request;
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
  DownloadRun run(url, savePath, kHeldBodyLimit, self->resumeRule);
  run.refuseWebPages = self->refuseWebPages;
  // Ends the run through errorHandler: file closed first, the text logged.
  auto fail = [&](const Failure& failure) {
    run.Close();
    scope.End();
    LogMgr::Error(failure.logText);
    if (errorHandler) errorHandler(failure.text);
  };

  // A reply of another version of the file than the one announced starts
  // the run again from a fresh HEAD, once.
  for (int attempt = 0;; ++attempt) {
    auto head = engine::WebRequest::Head(url);
    co_yield head->Send();
    if (RefusesHead(*head)) {
      head = FirstByteRequest(url);
      while (!head->IsDone() && head->BodyLength() == 0) co_yield engine::NextFrame{};
    }
    auto announced = AnnouncedFile(*head, url);
    head.reset();
    if (auto* reason = std::get_if<std::string>(&announced)) {
      fail({*reason, reason->find(url) == std::string::npos ? *reason + " " + url : *reason});
      co_return;
    }
    run.server = std::get<ServerFile>(announced);
    self->contentLength_ = run.server.length;

    bool complete = false;
    if (Failure f = Attempt([&] { complete = run.OpenOrResume(); })) {
      fail(f);
      co_return;
    }
    if (complete) break;
    if (Failure f = Attempt([&] { run.SendRange(); })) {
      fail(f);
      co_return;
    }

    auto poll = DownloadRun::Poll::Receiving;
    for (bool firstPass = true;; firstPass = false) {
      if (!firstPass) {
        if (Failure f = Attempt([&] { poll = run.Receive(); })) {
          fail(f);
          co_return;
        }
        if (poll != DownloadRun::Poll::Receiving) break;
      }
      if (self->paused) {
        run.Close();  // nothing more of the reply is written
        scope.End();
        if (pauseHandler) pauseHandler();
        co_return;
      }
      if (progressHandler) progressHandler(Fraction(run.FileLength(), run.server.length));
      co_yield engine::NextFrame{};
    }
    if (poll == DownloadRun::Poll::Complete) break;

    if (attempt > 0) {
      const std::string reason = FileNameOf(url) + " keeps changing on the server: " + run.ChangeReason();
      fail({reason, reason + " " + url});
      co_return;
    }
    LogMgr::Log(run.ChangeReason() + "; downloading " + url + " again from the start");
    if (Failure f = Attempt([&] { run.StartOver(); })) {
      fail(f);
      co_return;
    }
  }

  run.Close();
  scope.End();
  if (callback) callback();
}

}  // namespace MyFramework
