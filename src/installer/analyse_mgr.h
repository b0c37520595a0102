// The app's only caller of the analytics events client: starts it and sends
// events, and sends nothing at all in a development build
// (GlobalConfig::dev_enable).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/single_base.h"

namespace skyloft {

class AnalyseMgr : public MyFramework::SingleBase<AnalyseMgr> {
 public:
  // Once, from GameMgr::Start, before any event is sent.
  void Init();
  // Sends one event and counts it.
  void InvokeEvent(const std::string& eventName);
  // Sends an event at most once per run; an id already sent by InvokeEvent
  // in this run is not sent again.
  void InvokeOnceInLife(const std::string& eventName);

  // How often each id was sent in this run; never stored.
  std::map<std::string, int32_t> eventDic;

 private:
  friend class MyFramework::SingleBase<AnalyseMgr>;
  AnalyseMgr() = default;
};

}  // namespace skyloft
