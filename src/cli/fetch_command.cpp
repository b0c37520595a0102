// `fetch URL FILE`: downloads one file through a resumable download task on
// the frame loop, with a progress bar. Ctrl-C pauses: the partial file stays
// and the command exits with 130; running it again resumes from the bytes on
// disk.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/launch_options.h"
#include "core/mono_mgr.h"
#include "download/byte_size.h"
#include "download/download_mgr.h"
#include "download/download_validator.h"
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

std::string Size(double bytes) { return MyFramework::ByteSize(bytes); }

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

// The terminal's width in columns: the terminal's own, else $COLUMNS, else 80.
int TerminalColumns() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* c = std::getenv("COLUMNS")) {
    int n = std::atoi(c);
    if (n > 0) return n;
  }
  return 80;
}

// The progress line for a terminal `columns` wide: as many of its parts as
// fit, most important first, and the bar in the room that is left. It stays
// short of the last column, so the terminal never wraps it.
std::string FitProgressLine(int columns, float fraction, const std::vector<std::string>& parts) {
  const int room = std::max(columns - 1, 1);
  std::string info;
  for (const auto& part : parts) {
    std::string longer = info.empty() ? part : info + "  " + part;
    if (static_cast<int>(longer.size()) > room) break;
    info = longer;
  }
  if (info.empty()) info = parts.empty() ? "" : parts[0].substr(0, static_cast<size_t>(room));
  const int barWidth = std::min(30, room - static_cast<int>(info.size()) - 3);
  if (barWidth < 10) return info;
  const int filled = std::clamp(static_cast<int>(fraction * static_cast<float>(barWidth)), 0, barWidth);
  return "[" + std::string(filled, '#') + std::string(barWidth - filled, '-') + "] " + info;
}

// Shows the download's progress: a bar redrawn in place on a terminal,
// otherwise one plain line per second. The total is the length the server
// gave; the bytes so far follow from it and the fraction the task reports,
// so the target need not be a regular file (/dev/null).
class ProgressView {
 public:
  ProgressView() : tty_(::isatty(1) == 1) {}

  void Report(float fraction, int64_t total) {
    fraction_ = fraction;
    if (total >= 0) total_ = total;
    haveReport_ = true;
  }

  int64_t Bytes() const {
    if (total_ < 0) return 0;
    if (fraction_ >= 1.0f) return total_;
    return std::llround(static_cast<double>(fraction_) * static_cast<double>(total_));
  }

  void Tick(bool force = false) {
    auto now = std::chrono::steady_clock::now();
    const double interval = tty_ ? 0.1 : 1.0;
    if (!force && now - lastDraw_ < std::chrono::duration<double>(interval)) return;
    if (!haveReport_) return;
    double elapsed = std::chrono::duration<double>(now - lastDraw_).count();
    lastDraw_ = now;
    const int64_t bytes = Bytes();
    if (lastBytes_ >= 0 && elapsed > 0) {
      double r = static_cast<double>(bytes - lastBytes_) / elapsed;
      rate_ = rate_ < 0 ? r : 0.7 * rate_ + 0.3 * r;
    }
    lastBytes_ = bytes;
    const double total = static_cast<double>(total_);
    double left = rate_ > 0 && total > 0 ? (total - static_cast<double>(bytes)) / rate_ : NAN;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", fraction_ * 100.0);
    std::vector<std::string> parts = {
        percent,
        Size(static_cast<double>(bytes)) + (total_ >= 0 ? " / " + Size(total) : ""),
        rate_ >= 0 ? Size(rate_) + "/s" : "-",
        Duration(left) + " left",
    };
    std::string line;
    if (tty_) {
      line = "\r" + FitProgressLine(TerminalColumns(), fraction_, parts) + "\033[K";
    } else {
      for (const auto& p : parts) line += (line.empty() ? "" : "  ") + p;
      line += "\n";
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    drawn_ = true;
  }

  // Ends the bar's line before other output.
  void Finish() {
    if (tty_ && drawn_) std::fputs("\n", stdout);
    std::fflush(stdout);
  }

 private:
  bool tty_;
  float fraction_ = 0;
  int64_t total_ = -1;
  bool haveReport_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  int64_t lastBytes_ = -1;
  double rate_ = -1;
};

// The target's folder must be there already, as with curl and wget: a typo
// in a folder name is an error, not a new folder.
void CheckTarget(const std::string& path) {
  if (engine::fs::DirectoryExists(path)) throw std::runtime_error(path + ": is a folder; give a file name");
  std::string folder = engine::fs::DirectoryName(path);
  if (folder.empty()) return;
  if (!engine::fs::DirectoryExists(folder)) {
    throw std::runtime_error(path + ": the folder " + folder + " does not exist");
  }
}

double RegularFileLength(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<double>(st.st_size);
}

// An error of the download, with the address unless it names it already.
std::string DescribeFailure(const std::string& url, const std::string& path, const std::string& error) {
  if (error.find(url) != std::string::npos || error.find(path) != std::string::npos) return error;
  return url + ": " + error;
}

int FetchMain(const ParsedCommand& args) {
  const std::vector<std::string>& positional = args.Arguments();
  const bool stats = args.Flag("stats");
  if (auto t = args.Get("timeout")) engine::WebRequest::SetDefaultIdleTimeout(ParseTimeout(*t));
  if (positional.size() < 2) throw UsageError(positional.empty() ? "needs a URL and a file" : "needs a file to save into");
  if (positional.size() > 2) throw UsageError("unexpected argument \"" + positional[2] + "\" (fetch takes a URL and a file)");
  const std::string url = positional[0];
  const std::string path = positional[1];
  CheckTarget(path);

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
  ProgressView view;
  MyFramework::DownloadTaskPtr task;

  task = MyFramework::DownloadMgr::CreateDownloadTask(
      url, path, [&](float p) { view.Report(p, task->ContentLength()); },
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

  if (outcome == Outcome::Done) view.Report(1.0f, task->ContentLength());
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
      // The validator only serves a resume; a finished file leaves nothing
      // beside it.
      if (engine::fs::FileExists(path)) engine::fs::DeleteFile(MyFramework::ValidatorPath(path));
      std::printf("saved %s (%s)\n", path.c_str(), Size(static_cast<double>(view.Bytes())).c_str());
      return kExitDone;
    case Outcome::Paused:
      // What a resume starts from: the bytes in the file (none kept in a
      // device such as /dev/null).
      std::printf("paused: %s of %s kept; run the same command again to resume\n",
                  Size(RegularFileLength(path)).c_str(), path.c_str());
      return kExitInterrupted;
    case Outcome::Failed:
      std::fprintf(stderr, "skyloft-installer fetch: %s\n", DescribeFailure(url, path, error).c_str());
      return kExitFailed;
    case Outcome::Running:
      break;
  }
  std::fprintf(stderr, "skyloft-installer fetch: %s: the download ended without a result\n", url.c_str());
  return kExitFailed;
}

CommandSpec FetchSpec() {
  CommandSpec spec{
      .name = "fetch",
      .summary = "download URL into FILE with a progress bar; Ctrl-C pauses, running it again resumes",
      .forms = {{{.name = "URL",
                  .kind = ValueKind::Url,
                  .help = "an http:// or https:// address (the server must give the file's length)"},
                 {.name = "FILE",
                  .kind = ValueKind::File,
                  .help = "where to save it; its folder must exist. A FILE left partial by an earlier fetch of "
                          "the same file is resumed: FILE.validator beside it holds the server's ETag or "
                          "Last-Modified of its bytes, and a FILE without a matching one is downloaded again. "
                          "/dev/null works too."}}},
      .description = "On a terminal the progress bar is redrawn in place to fit its width; otherwise one plain line "
                     "is printed per second. Ctrl-C pauses: the partial file stays and the status is 130; a second "
                     "Ctrl-C ends at once."};
  spec.options = {{.name = "stats", .help = "print frame times and peak memory to standard error at the end"},
                  TimeoutOptionSpec()};
  return spec;
}

Registration reg({FetchSpec(), FetchMain});

}  // namespace
}  // namespace skyloft::cli
