// The package files of a fleet run, kept in a cache folder between runs and
// downloaded once for every headset that needs them, with the app's
// resumable, checked download (download/), at most `jobs` at a time.
//
// A file is complete when the record beside it (NAME.complete) holds its
// length; the record goes as soon as a download writes to the file again.
// Online, a complete file is used once the server confirms its validator
// (the download then sends only its HEAD request); a file the server no
// longer has the same is downloaded again, a partial one resumed. Offline,
// only complete files are used and the server is not asked.
//
// The folder is locked for the run, so two runs never write one file. Runs
// on the main thread; every answer comes on a later frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "download/download_task.h"
#include "fleet/fleet_plan.h"

namespace skyloft::fleet {

class PackageCache {
 public:
  struct Answer {
    bool ok = false;
    std::string path;   // the complete file
    std::string error;  // why there is none
    bool reused = false;  // no byte of it came from the server this run
  };
  using Done = std::function<void(const Answer&)>;

  // Makes the folder when missing and locks it; throws std::runtime_error
  // with a plain message when it cannot be used or another run holds it.
  PackageCache(std::string dir, int jobs, bool offline);
  ~PackageCache();
  PackageCache(const PackageCache&) = delete;
  PackageCache& operator=(const PackageCache&) = delete;

  // Asks for a package's file. Every ask for one file shares one download;
  // a file already answered is answered again from memory.
  void Fetch(const FleetPackage& package, Done done);
  // Ctrl-C: the running downloads pause (their bytes stay for the next run)
  // and none starts; everything unanswered ends with "stopped".
  void StopAll();

  // The fraction of a file downloading now; negative when none is.
  float Progress(const std::string& apkName) const;
  bool Idle() const;
  // Files downloaded (bytes received) and files used from the cache.
  int Downloaded() const { return downloaded_; }
  int Reused() const { return reused_; }
  const std::string& Dir() const { return dir_; }

  // The record of a complete file.
  static std::string CompletePath(const std::string& file) { return file + ".complete"; }
  // Whether `file` is complete by its record.
  static bool IsComplete(const std::string& file);

 private:
  struct Entry {
    FleetPackage package;
    enum class State { Waiting, Running, Done, Failed } state = State::Waiting;
    Answer answer;
    std::vector<Done> waiting;
    MyFramework::DownloadTaskPtr task;
    float progress = -1;
    bool wrote = false;  // bytes came from the server
  };

  void StartWaiting();
  void Finish(const std::string& apkName, Answer answer);

  std::string dir_;
  int jobs_;
  bool offline_;
  int lockFd_ = -1;
  bool stopped_ = false;
  int running_ = 0;
  int downloaded_ = 0;
  int reused_ = 0;
  std::vector<std::string> order_;  // apk names in the order asked for
  std::map<std::string, Entry> entries_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace skyloft::fleet
