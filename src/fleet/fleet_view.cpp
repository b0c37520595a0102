#include "fleet/fleet_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace skyloft::fleet {

namespace {

std::string Fit(const std::string& text, size_t width) {
  if (text.size() <= width) return text + std::string(width - text.size(), ' ');
  if (width <= 1) return text.substr(0, width);
  return text.substr(0, width - 1) + "~";
}

std::string Percent(float fraction) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(fraction * 100));
  return buf;
}

struct Row {
  std::string serial, model, connection, done, package, state;
};

Row RowOf(const FleetHeadset& h, const PackageCache& cache) {
  Row r;
  r.serial = h.Listed().serial;
  r.model = h.Listed().model.empty() ? "-" : h.Listed().model;
  r.connection = h.Listed().connection;
  const auto& packages = h.Packages();
  r.done = std::to_string(h.InstalledCount()) + "/" + std::to_string(packages.size());
  if (!h.Problem().empty()) {
    r.done = "-";
    r.state = h.Problem();
    return r;
  }
  switch (h.CurrentPhase()) {
    case FleetHeadset::Phase::Reading:
      r.state = "reading";
      return r;
    case FleetHeadset::Phase::Reconnecting:
      r.state = "gone: trying to reach it again";
      if (const auto* o = h.Current()) r.package = o->package.Shown();
      return r;
    case FleetHeadset::Phase::Finished: {
      int failed = 0;
      for (const auto& o : packages) failed += o.state == PackageOutcome::State::Failed;
      r.state = failed ? std::to_string(failed) + " failed" : "done";
      return r;
    }
    case FleetHeadset::Phase::Working:
      break;
  }
  const PackageOutcome* o = h.Current();
  if (!o) {
    r.state = "done";
    return r;
  }
  r.package = o->package.Shown();
  switch (o->state) {
    case PackageOutcome::State::Installing:
      r.state = "installing";
      break;
    case PackageOutcome::State::Ready:
      r.state = "next";
      break;
    default: {
      const float p = cache.Progress(o->package.apkName);
      r.state = p >= 0 ? "downloading " + Percent(p) : "waiting for the download";
    }
  }
  return r;
}

}  // namespace

std::vector<std::string> TableLines(const FleetRun& run, int columns) {
  std::vector<Row> rows;
  rows.push_back({"SERIAL", "MODEL", "CONNECTION", "DONE", "PACKAGE", "STATE"});
  for (const auto& h : run.Headsets()) rows.push_back(RowOf(*h, run.Cache()));
  auto widest = [&](std::string Row::*field, size_t cap) {
    size_t w = 0;
    for (const auto& r : rows) w = std::max(w, (r.*field).size());
    return std::min(w, cap);
  };
  const size_t room = static_cast<size_t>(std::max(columns - 1, 20));
  size_t serial = widest(&Row::serial, 24), model = widest(&Row::model, 16), conn = widest(&Row::connection, 10),
         done = widest(&Row::done, 9), package = widest(&Row::package, 28);
  // Narrow terminals lose the model first, then the connection; the package
  // and its state share what is left.
  bool showModel = true, showConn = true;
  auto fixed = [&] { return serial + 2 + (showModel ? model + 2 : 0) + (showConn ? conn + 2 : 0) + done + 2; };
  if (fixed() + 20 > room) showModel = false;
  if (fixed() + 20 > room) showConn = false;
  if (fixed() + 20 > room) serial = std::max<size_t>(8, room > done + 24 ? room - done - 24 : 8);
  const size_t left = room > fixed() ? room - fixed() : 0;
  package = std::min(package, left / 2);
  const size_t state = left > package + 2 ? left - package - 2 : 0;
  std::vector<std::string> lines;
  for (const auto& r : rows) {
    std::string line = Fit(r.serial, serial) + "  ";
    if (showModel) line += Fit(r.model, model) + "  ";
    if (showConn) line += Fit(r.connection, conn) + "  ";
    line += Fit(r.done, done) + "  " + Fit(r.package, package) + "  " + Fit(r.state, state);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > room) line.resize(room);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SummaryLines(const FleetRun& run) {
  std::vector<std::string> out{"summary:"};
  int complete = 0;
  for (const auto& h : run.Headsets()) {
    const auto& l = h->Listed();
    std::string head = l.serial + " (" + (l.model.empty() ? "" : l.model + ", ") + l.connection + ")";
    if (!h->Problem().empty()) {
      out.push_back(head + ": not done: " + h->Problem());
      continue;
    }
    complete += h->Complete();
    const auto& packages = h->Packages();
    std::string line = head + ": " +
                       (packages.empty() ? std::string("nothing to install")
                                         : std::to_string(h->InstalledCount()) + " of " +
                                               std::to_string(packages.size()) + " installed");
    if (!h->AlreadyInstalled().empty()) line += ", " + std::to_string(h->AlreadyInstalled().size()) + " there already";
    out.push_back(line);
    std::string installed;
    for (const auto& o : packages) {
      if (o.state == PackageOutcome::State::Installed) installed += (installed.empty() ? "" : ", ") + o.package.Shown();
    }
    if (!installed.empty()) out.push_back("  installed: " + installed);
    for (const auto& o : packages) {
      if (o.state == PackageOutcome::State::Installed) continue;
      out.push_back("  failed: " + o.package.Shown() + ": " + (o.reason.empty() ? "not installed" : o.reason));
    }
  }
  for (int32_t id : run.UnknownOnlyIds()) out.push_back("--only " + std::to_string(id) + ": in no headset's catalogue");
  const auto& cache = run.Cache();
  out.push_back("files: " + std::to_string(cache.Downloaded()) + " downloaded, " + std::to_string(cache.Reused()) +
                " from the cache " + cache.Dir());
  const size_t all = run.Headsets().size();
  if (run.Interrupts() > 0) {
    out.push_back("stopped by Ctrl-C: " + std::to_string(complete) + " of " + std::to_string(all) +
                  " headsets have every package; run the same command again to go on");
  } else if (complete == static_cast<int>(all)) {
    out.push_back("every package reached every headset (" + std::to_string(all) + ")");
  } else {
    out.push_back(std::to_string(complete) + " of " + std::to_string(all) + " headsets have every package");
  }
  return out;
}

FleetView::FleetView(std::FILE* out, bool live) : out_(out), live_(live) {}

void FleetView::Event(const std::string& line) {
  if (live_) return;
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void FleetView::Tick(const FleetRun& run, int columns) {
  if (!live_) return;
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // Progress changes every frame: the table follows it ten times a second.
  if (lastDraw_ >= 0 && now - lastDraw_ < 0.1) return;
  if (run.Changes() == drawnChanges_ && now - lastDraw_ < 0.5) return;
  lastDraw_ = now;
  drawnChanges_ = run.Changes();
  Draw(run, columns);
}

void FleetView::Draw(const FleetRun& run, int columns) {
  const auto lines = TableLines(run, columns);
  std::string text;
  if (drawnLines_ > 0) text += "\033[" + std::to_string(drawnLines_) + "A";
  for (const auto& l : lines) text += "\r" + l + "\033[K\n";
  drawnLines_ = lines.size();
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void FleetView::Finish(const FleetRun& run, int columns, const std::vector<std::string>& summary) {
  if (live_) Draw(run, columns);
  for (const auto& l : summary) std::fprintf(out_, "%s\n", l.c_str());
  std::fflush(out_);
}

}  // namespace skyloft::fleet
