#include "startup/entry_point.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/log_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/write_failures.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "screens/update_panel.h"
#include "ui/ui_mgr.h"
#include "update/update_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

using MyFramework::LogMgr;

EntryPoint::~EntryPoint() {
  if (listenerId_) engine::Console::RemoveListener(listenerId_);
}

std::string EntryPoint::FormatTimestamp(const std::tm& t) {
  int hour12 = t.tm_hour % 12;
  if (hour12 == 0) hour12 = 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, hour12,
                t.tm_min, t.tm_sec);
  return buf;
}

void EntryPoint::Start() {
  const std::string logFolder = engine::Paths::PersistentDataPath() + "/Log";
  if (LogMgr::LogEnable()) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string timestamp = FormatTimestamp(local);
    // Without its folder the run goes on: the handler keeps a bounded tail
    // of the records until the file can be written.
    try {
      if (!engine::fs::DirectoryExists(logFolder)) engine::fs::CreateDirectories(logFolder);
    } catch (const std::exception& e) {
      engine::WriteFailures::Report(e.what());
    }
    logFileName = logFolder + "/installer" + timestamp + ".log";
    listenerId_ = engine::Console::AddListener(
        [this](const std::string& c, const std::string& t, engine::LogType type) { LogEventHandler(c, t, type); });
  }
  UIMgr::Instance().Show<UpdatePanel>(EUILayer::Bottom);
  UpdateMgr::Instance().Update();
}

void EntryPoint::LogEventHandler(const std::string& condition, const std::string& traceBack,
                                 engine::LogType /*logType*/) {
  logStr += condition;
  logStr += "\n";
  logStr += traceBack;
  logStr += "\n";
  // While the file cannot be written, attempts thin out (after the k-th
  // failure in a row the next 2^(k-1) - 1 records only wait), so a dead file
  // is not opened for every message.
  if (recordsToSkip_ > 0) {
    --recordsToSkip_;
    KeepPendingBounded();
    return;
  }
  const engine::fs::AppendResult result = engine::fs::AppendTextReporting(logFileName, logStr + "\n");
  if (result.Ok()) {
    logStr.clear();
    failedWrites_ = 0;
    return;
  }
  // What reached the file (a disk that filled up mid-write) is not sent again.
  logStr.erase(0, std::min(result.written, logStr.size()));
  if (failedWrites_ == 0) {
    // Said on standard error only: a console message would come straight
    // back to this handler.
    std::fprintf(stderr, "[error] %s; the records are kept for the next write\n", result.error.c_str());
    engine::WriteFailures::Note(result.error);
  }
  recordsToSkip_ = (1 << std::min(failedWrites_, kMaxSkipShift)) - 1;
  ++failedWrites_;
  KeepPendingBounded();
}

void EntryPoint::KeepPendingBounded() {
  if (logStr.size() <= kMaxPendingLog) return;
  // Drop the oldest lines whole, behind one marker that says so (a marker
  // of an earlier cut is part of what goes).
  const std::string marker = kDroppedMarker;
  const size_t want = logStr.size() - kMaxPendingLog + marker.size();
  const size_t lineEnd = logStr.find('\n', want - 1);
  const size_t cut = lineEnd == std::string::npos ? logStr.size() : lineEnd + 1;
  logStr.replace(0, cut, marker);
}

void EntryPoint::RegisterStartupScene() {
  engine::Scene::Current().RegisterBuilder(kSceneName, [] {
    auto* obj = engine::SceneObject::Create("EntryPoint");
    obj->AddComponent<EntryPoint>();
  });
}

}  // namespace skyloft
