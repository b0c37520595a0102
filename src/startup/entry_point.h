// The start-up component of the app's first scene. On its first frame it
// opens this run's log file, shows the update panel and starts the update
// check, which ends by starting the installer (GameMgr::Start).
#pragma once

#include <ctime>
#include <string>

#include "engine/io/console.h"
#include "engine/scene/component.h"

namespace skyloft {

class EntryPoint : public engine::Component {
 public:
  ~EntryPoint() override;

  void Start() override;

  // One record per console message: text, "\n", stack trace, "\n", "\n".
  // When the file cannot be written the record stays in logStr and goes out
  // in front of a later one; logStr then keeps only the newest
  // kMaxPendingLog bytes or so, whole lines behind kDroppedMarker.
  void LogEventHandler(const std::string& condition, const std::string& traceBack, engine::LogType logType);

  // "yyyyMMddhhmmss" with the hour of the 12-hour clock (01 to 12), no AM/PM.
  static std::string FormatTimestamp(const std::tm& local);

  // The scene that holds this component; registered by the launcher.
  static constexpr const char* kSceneName = "Startup";
  static void RegisterStartupScene();

  std::string logStr;
  std::string logFileName;

  static constexpr size_t kMaxPendingLog = 256 * 1024;
  static constexpr const char* kDroppedMarker = "[earlier records dropped: the log file could not be written]\n\n";

 private:
  void KeepPendingBounded();
  int listenerId_ = 0;
  int failedWrites_ = 0;   // failed writes in a row
  int recordsToSkip_ = 0;  // records that wait without a write attempt
  static constexpr int kMaxSkipShift = 6;  // at most 63 records between attempts
};

}  // namespace skyloft
