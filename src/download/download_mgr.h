// The entry point of every download: resumable file downloads (DownloadTask)
// and one-shot downloads into memory, as text, bytes or a decoded image. It
// keeps nothing: callers that need a task again keep it themselves.
#pragma once

#include <string>

#include "download/download_task.h"
#include "engine/loop/routine.h"

namespace MyFramework {

class DownloadMgr {
 public:
  // Makes a task and starts it.
  static DownloadTaskPtr StartDownload(std::string url, std::string savePath, DownloadProgressHandler progressHandler,
                                       DownloadErrorHandler errorHandler, DownloadAction pauseHandler,
                                       DownloadAction callBack);
  // Makes a task; nothing is sent until its Start.
  static DownloadTaskPtr CreateDownloadTask(std::string url, std::string savePath,
                                            DownloadProgressHandler progressHandler, DownloadErrorHandler errorHandler,
                                            DownloadAction pauseHandler, DownloadAction callBack);

  // One-shot downloads, each run as a task on the MonoMgr host.
  static void DownloadText(std::string url, DownloadErrorHandler errorHandler, DownloadTextHandler callBack);
  // progressHandler gets the fraction received once per frame while the body
  // arrives.
  static void DownloadBytes(std::string url, DownloadErrorHandler errorHandler, DownloadProgressHandler progressHandler,
                            DownloadBytesHandler dataHandler);
  // Hands over the decoded image, then saves the body to savePath (replacing
  // the file).
  static void DownloadTexture(std::string url, std::string savePath, DownloadErrorHandler errorHandler,
                              DownloadTextureHandler callBack);

  static engine::Routine DownloadTextInternal(std::string url, DownloadErrorHandler errorHandler,
                                              DownloadTextHandler callBack);
  static engine::Routine DownloadBytesInternal(std::string url, DownloadErrorHandler errorHandler,
                                               DownloadProgressHandler progressHandler,
                                               DownloadBytesHandler dataHandler);
  static engine::Routine DownloadTextureInternal(std::string url, std::string savePath,
                                                 DownloadErrorHandler errorHandler, DownloadTextureHandler callBack);
};

}  // namespace MyFramework
