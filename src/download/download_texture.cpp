// The manager's texture downloads, apart from its file downloads, so a
// program that only downloads files links no image codec.
#include "core/log_mgr.h"
#include "core/task_mgr.h"
#include "download/download_mgr.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"

namespace MyFramework {

void DownloadMgr::DownloadTexture(std::string url, std::string savePath, DownloadErrorHandler errorHandler,
                                  DownloadTextureHandler callBack) {
  TaskMgr::Run(DownloadTextureInternal(std::move(url), std::move(savePath), std::move(errorHandler),
                                       std::move(callBack)));
}

engine::Routine DownloadMgr::DownloadTextureInternal(std::string url, std::string savePath,
                                                     DownloadErrorHandler errorHandler,
                                                     DownloadTextureHandler callBack) {
  auto request = engine::WebRequest::Image(url);
  co_yield request->Send();
  if (std::string error = request->Error(); !error.empty()) {
    LogMgr::Error(error);
    if (errorHandler) errorHandler(error);
    co_return;
  }
  std::string dir = engine::fs::DirectoryName(savePath);
  if (!dir.empty() && !engine::fs::DirectoryExists(dir)) engine::fs::CreateDirectories(dir);
  std::vector<uint8_t> bytes = request->BodyBytes();
  auto texture = request->GetTexture();
  if (callBack) callBack(texture);
  engine::fs::WriteAllBytes(savePath, bytes);
}

}  // namespace MyFramework
