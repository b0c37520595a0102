#include "startup/entry_point.h"

#include <cstdio>

#include "core/log_mgr.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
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
    if (!engine::fs::DirectoryExists(logFolder)) engine::fs::CreateDirectories(logFolder);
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
  if (!engine::fs::TryAppendText(logFileName, logStr + "\n")) {
    // Say so on standard error only: a console message would come straight
    // back to this handler.
    std::fprintf(stderr, "[error] cannot write the log file %s; the record is kept for the next one\n",
                 logFileName.c_str());
    return;
  }
  logStr.clear();
}

void EntryPoint::RegisterStartupScene() {
  engine::Scene::Current().RegisterBuilder(kSceneName, [] {
    auto* obj = engine::SceneObject::Create("EntryPoint");
    obj->AddComponent<EntryPoint>();
  });
}

}  // namespace skyloft
