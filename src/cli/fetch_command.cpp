// `fetch URL FILE`: downloads one file through a resumable download task on
// the frame loop, with a progress bar. Ctrl-C pauses: the partial file stays
// and the command exits with 130; running it again resumes from the bytes on
// disk.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/launch_options.h"
#include "core/mono_mgr.h"
#include "download/download_mgr.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/loop/clock.h"
#include "engine/loop/frame_loop.h"
#include "engine/net/web_request.h"

namespace skyloft::cli {

namespace {

std::atomic<int> interrupts{0};

void OnInterrupt(int) {
  // A second Ctrl-C while the pause waits (a HEAD request that hangs, say)
  // ends the command at once; the bytes on disk stay.
  if (interrupts.fetch_add(1) >= 1) ::_exit(130);
}

std::string Size(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (bytes >= 1024 && u < 4) {
    bytes /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return buf;
}

std::string Duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "--:--";
  long s = std::lround(seconds);
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// Shows the progress of the file on disk: a bar redrawn in place on a
// terminal, otherwise one plain line per second.
class ProgressView {
 public:
  explicit ProgressView(std::string path) : path_(std::move(path)), tty_(::isatty(1) == 1) {}

  // The task reports a fraction; the total follows from it and the bytes on
  // disk at that moment.
  void Report(float fraction) {
    fraction_ = fraction;
    haveReport_ = true;
    if (fraction > 0.001f && fraction < 1.0f && engine::fs::FileExists(path_)) {
      total_ = std::round(static_cast<double>(engine::fs::FileLength(path_)) / fraction);
    }
  }

  void Tick(bool force = false) {
    auto now = std::chrono::steady_clock::now();
    const double interval = tty_ ? 0.1 : 1.0;
    if (!force && now - lastDraw_ < std::chrono::duration<double>(interval)) return;
    if (!haveReport_) return;
    double elapsed = std::chrono::duration<double>(now - lastDraw_).count();
    lastDraw_ = now;
    int64_t bytes = engine::fs::FileExists(path_) ? engine::fs::FileLength(path_) : 0;
    if (lastBytes_ >= 0 && elapsed > 0) {
      double r = static_cast<double>(bytes - lastBytes_) / elapsed;
      rate_ = rate_ < 0 ? r : 0.7 * rate_ + 0.3 * r;
    }
    lastBytes_ = bytes;
    double total = fraction_ >= 1.0f ? static_cast<double>(bytes) : total_;
    double left = rate_ > 0 && total > 0 ? (total - static_cast<double>(bytes)) / rate_ : NAN;
    char line[200];
    std::string amounts = Size(static_cast<double>(bytes)) + (total > 0 ? " / " + Size(total) : "");
    std::string speed = rate_ >= 0 ? Size(rate_) + "/s" : "-";
    if (tty_) {
      const int width = 30;
      int filled = static_cast<int>(fraction_ * width);
      std::string bar(filled, '#');
      bar.append(width - filled, '-');
      std::snprintf(line, sizeof line, "\r[%s] %5.1f%%  %s  %s  %s left\033[K", bar.c_str(), fraction_ * 100.0,
                    amounts.c_str(), speed.c_str(), Duration(left).c_str());
    } else {
      std::snprintf(line, sizeof line, "%5.1f%%  %s  %s  %s left\n", fraction_ * 100.0, amounts.c_str(),
                    speed.c_str(), Duration(left).c_str());
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
    drawn_ = true;
  }

  // Ends the bar's line before other output.
  void Finish() {
    if (tty_ && drawn_) std::fputs("\n", stdout);
    std::fflush(stdout);
  }

 private:
  std::string path_;
  bool tty_;
  float fraction_ = 0;
  bool haveReport_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  int64_t lastBytes_ = -1;
  double rate_ = -1;
  double total_ = 0;
};

int FetchMain(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool stats = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--stats") stats = true;
    else if (a == "--timeout" && i + 1 < args.size()) engine::WebRequest::SetDefaultIdleTimeout(ParseTimeout(args[++i]));
    else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() != 2) throw UsageError("needs a URL and a file");
  const std::string url = positional[0];
  const std::string path = positional[1];

  // The command prints what matters itself; the console only on request.
  engine::Console::SetEcho(false);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);

  auto& loop = engine::FrameLoop::Main();
  loop.SetClock(std::make_shared<engine::RealClock>());

  enum class Outcome { Running, Done, Failed, Paused } outcome = Outcome::Running;
  std::string error;
  ProgressView view(path);

  auto task = MyFramework::DownloadMgr::CreateDownloadTask(
      url, path, [&](float p) { view.Report(p); },
      [&](const std::string& e) {
        error = e;
        outcome = Outcome::Failed;
        loop.Quit();
      },
      [&] {
        outcome = Outcome::Paused;
        loop.Quit();
      },
      [&] {
        outcome = Outcome::Done;
        loop.Quit();
      });

  // Frame timing: the work of each frame, measured from its first phase to
  // its last.
  std::vector<double> frameTimes;
  std::chrono::steady_clock::time_point frameStart;
  int inputHook = loop.AddHook(engine::FramePhase::Input, [&] {
    frameStart = std::chrono::steady_clock::now();
    if (interrupts.load() > 0 && !task->IsPausing()) task->Pause();
  });
  int lateHook = loop.AddHook(engine::FramePhase::Late, [&] { view.Tick(); });
  int endHook = loop.AddHook(engine::FramePhase::EndOfFrame, [&] {
    frameTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count());
  });

  MyFramework::MonoMgr::Instance();
  task->Start();
  loop.Run();
  loop.RemoveHook(inputHook);
  loop.RemoveHook(lateHook);
  loop.RemoveHook(endHook);

  if (outcome == Outcome::Done) view.Report(1.0f);
  view.Tick(true);
  view.Finish();
  if (stats) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "frames %zu, frame time median %.3f ms, p99 %.3f ms, max %.3f ms (budget %.3f ms), "
                 "peak RSS %.1f MiB\n",
                 frameTimes.size(), Percentile(frameTimes, 0.5) * 1e3, Percentile(frameTimes, 0.99) * 1e3,
                 Percentile(frameTimes, 1.0) * 1e3, loop.FrameInterval() * 1e3, usage.ru_maxrss / 1024.0);
  }
  switch (outcome) {
    case Outcome::Done:
      std::printf("saved %s (%s)\n", path.c_str(), Size(static_cast<double>(engine::fs::FileLength(path))).c_str());
      return 0;
    case Outcome::Paused:
      std::printf("paused: %s of %s kept; run the same command again to resume\n",
                  Size(engine::fs::FileExists(path) ? static_cast<double>(engine::fs::FileLength(path)) : 0).c_str(),
                  path.c_str());
      return 130;
    case Outcome::Failed:
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    case Outcome::Running:
      break;
  }
  std::fprintf(stderr, "the download ended without a result\n");
  return 1;
}

Registration reg({"fetch", "fetch URL FILE [--stats] [--timeout SECONDS]",
                  "download URL into FILE with a progress bar; Ctrl-C pauses, running it again resumes", FetchMain});

}  // namespace
}  // namespace skyloft::cli
