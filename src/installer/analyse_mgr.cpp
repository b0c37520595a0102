/*
 * Sends analytics events outside development builds and counts them by name; the same counts stop
 * a one-time event from going out again.
 */
#include "installer/analyse_mgr.h"

#include "core/global_config.h"
#include "engine/analytics/analytics_client.h"

namespace skyloft {

void AnalyseMgr::Init() {
  if (!GlobalConfig::dev_enable) engine::AnalyticsClient::Initialize();
}

void AnalyseMgr::InvokeEvent(const std::string& eventName) {
  if (GlobalConfig::dev_enable) return;
  engine::AnalyticsClient::CustomEvent(eventName);
  ++eventDic[eventName];
}

void AnalyseMgr::InvokeOnceInLife(const std::string& eventName) {
  // Sending through InvokeEvent afterwards is still possible and raises the count to 2.
  if (GlobalConfig::dev_enable || eventDic.contains(eventName)) return;
  engine::AnalyticsClient::CustomEvent(eventName);
  eventDic[eventName] = 1;
}

}  // namespace skyloft
