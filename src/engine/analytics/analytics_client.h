// The analytics events client of the platform. It keeps its events in
// "analytics.jsonl" in the persistent data folder, one JSON object a line:
//
//   {"time": "2026-12-23T09:00:00.123Z", "event": "download_success:12"}
//
// with the wall-clock time in UTC to the millisecond. The client takes its
// settings (the events file) from the platform when it is initialised; the
// app only initialises it and records events by id.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace engine {

class AnalyticsClient {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr const char* kEventsFileName = "analytics.jsonl";

  // Reads the client's settings: events go to analytics.jsonl in the
  // persistent data folder as it is now. A second call changes nothing.
  static void Initialize();
  static bool IsInitialized();

  // Records one custom event. Before Initialize the event is dropped with a
  // warning, as the platform's client does. A file that cannot be written is
  // reported as an error on the console; the app goes on.
  static void CustomEvent(const std::string& eventId);

  // The file events go to; empty before Initialize.
  static const std::string& EventsFile();

  // "2026-12-23T09:00:00.123Z"
  static std::string FormatUtc(std::chrono::system_clock::time_point t);

  // For tests: a fixed wall clock (empty restores the system clock), and a
  // client that is not initialised.
  static void SetWallClock(WallClock clock);
  static void ResetForTests();
};

}  // namespace engine
