#include "download/download_mgr.h"

#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"

namespace MyFramework {

DownloadTaskPtr DownloadMgr::StartDownload(std::string url, std::string savePath,
                                           DownloadProgressHandler progressHandler, DownloadErrorHandler errorHandler,
                                           DownloadAction pauseHandler, DownloadAction callBack) {
  auto task = CreateDownloadTask(std::move(url), std::move(savePath), std::move(progressHandler),
                                 std::move(errorHandler), std::move(pauseHandler), std::move(callBack));
  task->Start();
  return task;
}

DownloadTaskPtr DownloadMgr::CreateDownloadTask(std::string url, std::string savePath,
                                                DownloadProgressHandler progressHandler,
                                                DownloadErrorHandler errorHandler, DownloadAction pauseHandler,
                                                DownloadAction callBack) {
  // Start throws unless a shared_ptr owns the task, so it has to be made this way. A run holds its
  // own reference, so a caller may drop the returned pointer without ending the download.
  return std::make_shared<DownloadTask>(std::move(url), std::move(savePath), std::move(progressHandler),
                                        std::move(errorHandler), std::move(pauseHandler), std::move(callBack));
}

void DownloadMgr::DownloadText(std::string url, DownloadErrorHandler errorHandler, DownloadTextHandler callBack) {
  TaskMgr::Run(DownloadTextInternal(std::move(url), std::move(errorHandler), std::move(callBack)));
}

void DownloadMgr::DownloadBytes(std::string url, DownloadErrorHandler errorHandler,
                                DownloadProgressHandler progressHandler, DownloadBytesHandler dataHandler) {
  TaskMgr::Run(DownloadBytesInternal(std::move(url), std::move(errorHandler), std::move(progressHandler),
                                     std::move(dataHandler)));
}

// The parameters of these routines are taken by value because the coroutine frame outlives the
// call that made it; a reference to a caller's string could dangle after the first co_yield.
engine::Routine DownloadMgr::DownloadTextInternal(std::string url, DownloadErrorHandler errorHandler,
                                                  DownloadTextHandler callBack) {
  auto request = engine::WebRequest::Get(url);
  co_yield request->Send();
  if (std::string error = request->Error(); !error.empty()) {
    LogMgr::Error(error);
    if (errorHandler) errorHandler(error);
    co_return;
  }
  if (callBack) callBack(request->Text());
}

engine::Routine DownloadMgr::DownloadBytesInternal(std::string url, DownloadErrorHandler errorHandler,
                                                   DownloadProgressHandler progressHandler,
                                                   DownloadBytesHandler dataHandler) {
  auto request = engine::WebRequest::Get(url);
  // Not yielded on, unlike in the other two routines: the loop has to wake every frame to report
  // progress. It leaves as soon as the request is done, without a closing report, so dataHandler
  // is what signals completion.
  request->Send();
  while (!request->IsDone()) {
    if (progressHandler) progressHandler(request->Progress());
    co_yield engine::NextFrame{};
  }
  if (std::string error = request->Error(); !error.empty()) {
    LogMgr::Error(error);
    if (errorHandler) errorHandler(error);
    co_return;
  }
  if (dataHandler) dataHandler(request->BodyBytes());
}

}  // namespace MyFramework
