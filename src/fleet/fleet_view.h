// What a fleet run shows: on a terminal a live table, one row per headset
// (serial, model, how it is connected, done of total, the package now and
// its state), redrawn in place and fitted to the terminal's width; elsewhere
// one line per event. At the end a summary per headset.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fleet/fleet_run.h"

namespace skyloft::fleet {

// The table's lines for a terminal `columns` wide: none longer than
// columns - 1, so the terminal never wraps one.
std::vector<std::string> TableLines(const FleetRun& run, int columns);

// The summary: per headset what was installed and what failed with the
// reason, then the downloads, then the outcome.
std::vector<std::string> SummaryLines(const FleetRun& run);

class FleetView {
 public:
  // `live`: redraw the table in place (a terminal); otherwise print events.
  FleetView(std::FILE* out, bool live);

  void Event(const std::string& line);
  // Redraws the table when something changed, at most ten times a second.
  void Tick(const FleetRun& run, int columns);
  // The last table, then the summary.
  void Finish(const FleetRun& run, int columns, const std::vector<std::string>& summary);

 private:
  void Draw(const FleetRun& run, int columns);

  std::FILE* out_;
  bool live_;
  size_t drawnLines_ = 0;
  uint64_t drawnChanges_ = ~uint64_t(0);
  double lastDraw_ = -1;
};

}  // namespace skyloft::fleet
