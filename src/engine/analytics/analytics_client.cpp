/*
 * Appends each custom event as one JSON line to a file whose path is fixed at initialisation. One
 * function-local state holds the path, the initialised flag and an optional clock, and the static
 * methods all work on it except FormatUtc, which depends only on its argument. CustomEvent takes
 * the time, has FormatUtc turn it into text and appends the finished line at once, so no event
 * waits in memory here. A failed append is reported and the event is not retried.
 */
#include "engine/analytics/analytics_client.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/write_failures.h"

namespace engine {

namespace {
struct State {
  bool initialized = false;
  std::string file;
  AnalyticsClient::WallClock clock;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void AnalyticsClient::Initialize() {
  auto& s = S();
  // The first path stays in force even if the persistent data folder changes later; only
  // ResetForTests lets it be read again.
  if (s.initialized) return;
  s.file = Paths::PersistentDataPath() + "/" + kEventsFileName;
  s.initialized = true;
}

bool AnalyticsClient::IsInitialized() { return S().initialized; }
const std::string& AnalyticsClient::EventsFile() { return S().file; }

std::string AnalyticsClient::FormatUtc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // Floor division, so times before 1970 still give 0..999 milliseconds.
  long long secs = ms / 1000;
  long long rem = ms % 1000;
  // For example, -1 ms divides to 0 s with remainder -1, which becomes -1 s and 999 ms:
  // 1969-12-31T23:59:59.999Z.
  if (rem < 0) {
    rem += 1000;
    --secs;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm utc{};
  gmtime_r(&tt, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, rem);
  return buf;
}

void AnalyticsClient::CustomEvent(const std::string& eventId) {
  auto& s = S();
  if (!s.initialized) {
    Console::Warning("analytics: event \"" + eventId + "\" sent before the client was initialised; dropped");
    return;
  }
  auto now = s.clock ? s.clock() : std::chrono::system_clock::now();
  // The JSON writer escapes the id, so no event text can break the line
  // format; invalid UTF-8 is replaced rather than thrown on.
  const auto replace = nlohmann::json::error_handler_t::replace;
  // dump() adds the quotes around each value itself, so the literals here carry none.
  std::string line = "{\"time\": " + nlohmann::json(FormatUtc(now)).dump() +
                     ", \"event\": " + nlohmann::json(eventId).dump(-1, ' ', false, replace) + "}\n";
  if (fs::AppendResult r = fs::AppendTextReporting(s.file, line); !r.Ok()) {
    WriteFailures::Report("analytics: " + r.error + "; event \"" + eventId + "\" lost");
  }
}

void AnalyticsClient::SetWallClock(WallClock clock) { S().clock = std::move(clock); }

// This drops the clock too, so a test that wants a fixed one must set it after the reset.
void AnalyticsClient::ResetForTests() { S() = State{}; }

}  // namespace engine
