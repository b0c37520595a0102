// `fetch URL FILE`: downloads one file through a resumable download task on
// the frame loop, with a progress bar on standard error. Ctrl-C pauses: the
// partial file stays and the command exits with 130; running it again
// resumes from the bytes on disk. `fetch URL -` writes the body to standard
// output instead.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/terminal_width.h"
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

// Shows the download's progress on standard error: a bar redrawn in place on
// a terminal, otherwise one plain line per second; nothing when quiet. The
// total is the length the server gave; the bytes so far follow from it and
// the fraction the task reports, so the target need not be a regular file
// (/dev/null). A transfer that has brought nothing for a few seconds shows
// "stalled" rather than a speed that decays towards zero.
class ProgressView {
 public:
  static constexpr double kStallSeconds = 3;

  explicit ProgressView(bool quiet) : tty_(::isatty(2) == 1), quiet_(quiet) {}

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
    if (quiet_) return;
    auto now = std::chrono::steady_clock::now();
    const double interval = tty_ ? 0.1 : 1.0;
    if (!force && now - lastDraw_ < std::chrono::duration<double>(interval)) return;
    if (!haveReport_) return;
    double elapsed = std::chrono::duration<double>(now - lastDraw_).count();
    lastDraw_ = now;
    const int64_t bytes = Bytes();
    if (bytes != lastBytes_ || lastMove_ == std::chrono::steady_clock::time_point{}) lastMove_ = now;
    if (lastBytes_ >= 0 && elapsed > 0) {
      double r = static_cast<double>(bytes - lastBytes_) / elapsed;
      rate_ = rate_ < 0 ? r : 0.7 * rate_ + 0.3 * r;
    }
    lastBytes_ = bytes;
    const bool stalled =
        fraction_ < 1.0f && std::chrono::duration<double>(now - lastMove_).count() >= kStallSeconds;
    // The speed starts afresh when the bytes come again.
    if (stalled) rate_ = -1;
    const double total = static_cast<double>(total_);
    double left = rate_ > 0 && total > 0 ? (total - static_cast<double>(bytes)) / rate_ : NAN;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", fraction_ * 100.0);
    std::vector<std::string> parts = {
        percent,
        Size(static_cast<double>(bytes)) + (total_ >= 0 ? " / " + Size(total) : ""),
        stalled ? "stalled" : rate_ >= 0 ? Size(rate_) + "/s" : "-",
        Duration(left) + " left",
    };
    std::string line;
    if (tty_) {
      line = "\r" + FitProgressLine(TerminalColumns(STDERR_FILENO), fraction_, parts) + "\033[K";
    } else {
      for (const auto& p : parts) line += (line.empty() ? "" : "  ") + p;
      line += "\n";
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
  }

  // Ends the bar's line before other output.
  void Finish() {
    if (tty_ && drawn_) std::fputs("\n", stderr);
    std::fflush(stderr);
  }

 private:
  bool tty_;
  bool quiet_;
  std::chrono::steady_clock::time_point lastMove_{};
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
  const bool quiet = args.Flag("quiet");
  const bool resumeByLength = args.Flag("continue");
  if (auto t = args.Get("timeout")) engine::WebRequest::SetDefaultIdleTimeout(ParseTimeout(*t));
  if (positional.size() < 2) throw UsageError(positional.empty() ? "needs a URL and a file" : "needs a file to save into");
  if (positional.size() > 2) throw UsageError("unexpected argument \"" + positional[2] + "\" (fetch takes a URL and a file)");
  const std::string url = positional[0];
  const std::string path = positional[1];
  const bool toStandardOutput = path == MyFramework::DownloadTask::kStandardOutput;
  if (toStandardOutput && resumeByLength) throw UsageError("--continue needs a FILE; standard output has nothing to resume");
  if (!toStandardOutput) CheckTarget(path);
  // A file this command makes and fills with nothing is not left behind.
  const bool existedBefore = !toStandardOutput && std::filesystem::exists(path);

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
  ProgressView view(quiet);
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
  // Only a partial file of this download is resumed, unless asked to trust
  // any file by its length; any other is replaced, as curl does.
  task->resumeRule = resumeByLength ? MyFramework::DownloadTask::ResumeRule::ByLength
                                    : MyFramework::DownloadTask::ResumeRule::ValidatedOnly;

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
  // Each step of the download (the HEAD, the GET, the file's end) goes on as
  // soon as the network thread has its answer, not a frame later.
  loop.SetWakeable(true);
  loop.Run();
  loop.SetWakeable(false);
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
      if (toStandardOutput) {
        if (!quiet) std::fprintf(stderr, "wrote %s to standard output\n", Size(static_cast<double>(view.Bytes())).c_str());
        return kExitDone;
      }
      // The validator only serves a resume; a finished file leaves nothing
      // beside it.
      if (engine::fs::FileExists(path)) engine::fs::DeleteFile(MyFramework::ValidatorPath(path));
      if (!quiet) std::fprintf(stderr, "saved %s (%s)\n", path.c_str(), Size(static_cast<double>(view.Bytes())).c_str());
      return kExitDone;
    case Outcome::Paused:
      if (toStandardOutput) {
        std::fprintf(stderr, "interrupted: nothing kept\n");
        return kExitInterrupted;
      }
      // What a resume starts from: the bytes in the file (none kept in a
      // device such as /dev/null).
      std::fprintf(stderr, "paused: %s of %s kept; run the same command again to resume\n",
                   Size(RegularFileLength(path)).c_str(), path.c_str());
      return kExitInterrupted;
    case Outcome::Failed:
      if (!existedBefore && !toStandardOutput && RegularFileLength(path) == 0 && engine::fs::FileExists(path)) {
        engine::fs::DeleteFile(path);
        engine::fs::DeleteFile(MyFramework::ValidatorPath(path));
      }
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
                  .help = "where to save it; its folder must exist. - writes the body to standard output. "
                          "/dev/null works too."}}},
      .description =
          "Progress goes to standard error: on a terminal a bar redrawn in place to fit its width, otherwise "
          "one plain line per second; \"stalled\" when nothing has come for a few seconds.\n\n"
          "A FILE left partial by an earlier fetch of the same file is resumed: FILE.validator, a one-line "
          "text file beside it, holds the version the server named its bytes by (its ETag, else its "
          "Last-Modified, as received), and the download goes on from the FILE's length only while the server "
          "names the same version. Any other FILE is replaced, unless --continue says to trust its bytes. A "
          "finished FILE has no FILE.validator.\n\n"
          "Ctrl-C pauses: the partial file stays and the status is 130; a second Ctrl-C ends at once. With -, "
          "Ctrl-C ends with 130 and nothing is kept."};
  spec.options = {{.name = "quiet", .shortName = 'q', .help = "print nothing but errors"},
                  {.name = "continue",
                   .shortName = 'c',
                   .help = "resume a FILE from its length even without FILE.validator, as wget -c does (a "
                           "FILE.validator of another version still means it is downloaded again)"},
                  {.name = "stats", .help = "print frame times and peak memory to standard error at the end"},
                  TimeoutOptionSpec()};
  return spec;
}

Registration reg({FetchSpec(), FetchMain});

}  // namespace
}  // namespace skyloft::cli
