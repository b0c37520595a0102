// `demo`: the installer on its built-in defaults, as a person first meets it.
//
// It serves the sample content that the build writes (src/sim/demo) from the
// content server on a free loopback port, sets up a fresh simulated headset
// (the main app and some packages installed) in a new folder, and starts the
// app: in a window where a display exists, else headless, playing a built-in
// script that saves screenshots into a folder it names at the end. Headless
// the script ends with the app's quit; in a window the window stays with the
// user once the script is played, until it is closed. The temporary folder
// goes at the end, all but the screenshots.
//
// `demo --update` starts the device at an older app version, so the update
// panel, its notes, the download and "installSelf" come first; once the
// device has installed the new build, the demo starts the app again, as the
// device would, and goes on to the install list.
//
// The app runs as a child process of the demo (`run`), so a restart after the
// update is a new process, as it is on the headset.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "cli/command.h"
#include "cli/handed_over_commands.h"
#include "cli/assets_check.h"
#include "cli/program_data.h"
#include "engine/io/file_system.h"
#include "sim/content/content_server.h"
#include "sim/demo/sample_content.h"

namespace skyloft::cli {

namespace {

namespace stdfs = std::filesystem;

// The update, headless: the notes, the download, the new build installing.
constexpr const char* kUpdateScript = R"(# the update panel of an older build
wait-for BtnUpdate 30
wait 0.5
screenshot 01-update-notes.png
tap BtnUpdate
wait 1.2
screenshot 02-update-download.png
wait-for ImgInstall 120
wait 0.3
screenshot 03-update-installing.png
# the device installs the new build and ends this app well before the wait
# is over; the demo then starts the new one
wait 60
)";

// The main flow: dismiss the guidance, download all, pause and continue one,
// wait for the installs; headless, the app's quit follows.
constexpr const char* kMainScript = R"(# the install list with the guidance message on top
wait-for BtnGotIt_Guidence 60
wait 0.6
screenshot 10-guidance-message.png
tap BtnGotIt_Guidence
wait 0.6
screenshot 11-install-list.png
tap BtnDownloadAll
wait 2
screenshot 12-downloading.png
tap-row ListInstall 0 BtnPause
wait-until 101 DownloadPausing 10
wait 0.5
screenshot 13-one-paused.png
tap-row ListInstall 0 BtnContinue
wait-until 101 Installing 120
wait 0.3
screenshot 14-installing.png
wait-until 103 Installing 120
wait 0.3
screenshot 15-queue-moving.png
wait-until 110 InstallDone 300
wait 0.6
screenshot 16-all-installed.png
)";

std::atomic<bool> interrupted{false};
void OnDemoInterrupt(int) { interrupted = true; }

struct DemoOptions {
  bool update = false;
  bool headless = false;
  std::string shots;  // screenshots folder; default: in the work folder
  std::string work;   // work folder; default: a new temporary one
  std::string content;  // default: the sample content installed with the program
};

DemoOptions ReadDemoOptions(const ParsedCommand& args) {
  if (!args.Arguments().empty()) {
    throw UsageError("unexpected argument \"" + args.Arguments().front() + "\" (demo takes options only)");
  }
  DemoOptions o;
  o.update = args.Flag("update");
  o.headless = args.Flag("headless");
  o.shots = args.Get("shots", "");
  o.work = args.Get("work", "");
  o.content = args.Get("content", DefaultDemoContentDir());
  return o;
}

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

std::string Absolute(const std::string& path) { return stdfs::absolute(path).lexically_normal().string(); }

std::string MakeWorkFolder() {
  std::string tmpl = (stdfs::temp_directory_path() / "skyloft-demo-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the demo in " + tmpl);
  return tmpl;
}

// The device's version name as device.json holds it now; empty when none.
std::string DeviceVersion(const std::string& deviceDir) {
  try {
    auto doc = nlohmann::json::parse(engine::fs::ReadAllText(deviceDir + "/device.json"));
    if (auto it = doc.find("versionName"); it != doc.end() && it->is_string()) return it->get<std::string>();
  } catch (const std::exception&) {
    // Being rewritten right now: read again at the next poll.
  }
  return {};
}

// A fresh device from the sample: the main app and a few packages installed;
// for the update, at an older version of the app.
void PrepareDevice(const std::string& content, const std::string& deviceDir, bool olderApp) {
  engine::fs::CreateDirectories(deviceDir);
  for (const char* file : {"device.json", "catalogue.json"}) {
    stdfs::copy_file(content + "/device/" + file, deviceDir + "/" + file, stdfs::copy_options::overwrite_existing);
  }
  if (olderApp) {
    auto doc = nlohmann::ordered_json::parse(engine::fs::ReadAllText(deviceDir + "/device.json"));
    doc["versionName"] = sim::demo::kOlderVersion;
    engine::fs::WriteAllText(deviceDir + "/device.json", doc.dump(2) + "\n");
  }
}

class AppProcess {
 public:
  // Starts `exe run ARGS` in `workingDir`.
  AppProcess(const std::string& exe, std::vector<std::string> args, const std::string& workingDir,
             const std::string& configHome) {
    std::vector<std::string> argv = {exe, "run"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The app reads the demo's own (empty) config folder, not the user's:
    // the demo shows the built-in defaults.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    }
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    std::vector<char*> rawArgs, rawEnv;
    for (auto& a : argv) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    for (auto& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot start the app: fork failed");
    if (pid_ == 0) {
      if (::chdir(workingDir.c_str()) != 0) _exit(127);
      ::execve(exe.c_str(), rawArgs.data(), rawEnv.data());
      _exit(127);
    }
  }
  ~AppProcess() {
    if (running()) {
      Stop();
    }
  }

  bool running() const { return pid_ > 0 && status_ < 0; }
  // Polls; true while the app runs.
  bool Poll() {
    if (!running()) return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    return running();
  }
  // Ends the app the way the system closes it.
  void Stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    status_ = 0;
  }
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string SelfExecutable() {
  std::error_code ec;
  auto p = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the installer's own executable");
  return p.string();
}

int DemoMain(const ParsedCommand& args) {
  DemoOptions o = ReadDemoOptions(args);
  const std::string content = Absolute(o.content);
  if (!engine::fs::FileExists(content + "/server/assets/package_installer/Version.json") ||
      !engine::fs::FileExists(content + "/device/device.json")) {
    throw std::runtime_error("no sample content in " + content +
                             "; build the project first (make build), or write it with `demo-content --out DIR`");
  }
  CheckAssetsDir(DefaultAssetsDir());
  const bool ownWork = o.work.empty();
  const std::string work = ownWork ? MakeWorkFolder() : Absolute(o.work);
  // A folder the demo made goes when it ends, all but the screenshots.
  struct WorkCleanup {
    std::string work, shots;
    bool own;
    ~WorkCleanup() {
      if (!own) return;
      std::error_code ec;
      for (const auto& entry : stdfs::directory_iterator(work, ec)) {
        if (stdfs::equivalent(entry.path(), shots, ec)) continue;
        stdfs::remove_all(entry.path(), ec);
      }
      if (stdfs::is_empty(work, ec)) stdfs::remove(work, ec);
    }
  };
  const std::string dataDir = work + "/data";
  const std::string deviceDir = work + "/device";
  const std::string shots = o.shots.empty() ? work + "/screenshots" : Absolute(o.shots);
  const bool windowed = !o.headless && DisplayAvailable();
  engine::fs::CreateDirectories(dataDir);
  engine::fs::CreateDirectories(shots);
  WorkCleanup cleanup{work, shots, ownWork};
  // Ctrl-C reaches the app too, which ends; the demo then tidies up.
  struct sigaction sa {};
  sa.sa_handler = OnDemoInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  PrepareDevice(content, deviceDir, o.update);

  sim::ContentServerOptions serverOptions;
  serverOptions.root = content + "/server";
  serverOptions.rate = sim::demo::kDemoTransferRate;
  sim::ContentServer server(serverOptions);
  server.Start();
  std::printf("skyloft demo: content server at %s, serving %s\n", server.BaseUrl().c_str(),
              serverOptions.root.c_str());
  std::printf("skyloft demo: simulated headset in %s, app data in %s\n", deviceDir.c_str(), dataDir.c_str());

  const std::string exe = SelfExecutable();
  auto runArgs = [&](const char* script) {
    std::vector<std::string> a = {"--data", dataDir, "--device", deviceDir, "--server", server.BaseUrl()};
    const bool update = script == kUpdateScript;
    const std::string file = work + "/" + (update ? "update" : "main") + ".script";
    // In a window the user takes over once the script is played; headless
    // the app quits as its user would.
    engine::fs::WriteAllText(file, std::string(script) + (update || windowed ? "" : "quit\n"));
    a.insert(a.end(), {"--script", file});
    if (o.headless) a.push_back("--headless");
    return a;
  };

  if (o.update) {
    std::printf("skyloft demo: starting the app at version %s; the server offers a newer one\n",
                sim::demo::kOlderVersion);
    AppProcess app(exe, runArgs(kUpdateScript), shots, work + "/config");
    // The device installs the new build and, as a headset does, ends the old
    // app; a moment later the new one starts.
    bool installed = false;
    auto installedAt = std::chrono::steady_clock::now();
    while (app.Poll()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (interrupted) continue;  // the app got the Ctrl-C as well and ends
      if (!installed && DeviceVersion(deviceDir) != sim::demo::kOlderVersion) {
        installed = true;
        installedAt = std::chrono::steady_clock::now();
      }
      if (installed && std::chrono::steady_clock::now() - installedAt > std::chrono::seconds(4)) app.Stop();
    }
    if (interrupted) {
      std::fprintf(stderr, "skyloft-installer demo: interrupted\n");
      return kExitInterrupted;
    }
    if (!installed && app.Status() != 0) {
      std::fprintf(stderr, "skyloft-installer demo: the app ended with status %d before it updated itself\n",
                   app.Status());
      return kExitFailed;
    }
    if (!installed) {
      std::printf("skyloft demo: the app was not updated; it ended before the new build was installed\n");
      return 0;
    }
    std::printf("skyloft demo: the device installed version %s; starting the app again\n",
                DeviceVersion(deviceDir).c_str());
  }

  if (windowed) std::printf("skyloft demo: the window plays the demo, then it is yours until you close it\n");
  AppProcess app(exe, runArgs(kMainScript), shots, work + "/config");
  while (app.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  if (!engine::fs::ListFiles(shots).empty()) std::printf("skyloft demo: screenshots saved in %s\n", shots.c_str());
  if (interrupted) {
    std::fprintf(stderr, "skyloft-installer demo: interrupted\n");
    return kExitInterrupted;
  }
  if (app.Status() != 0) std::fprintf(stderr, "skyloft-installer demo: the app ended with status %d\n", app.Status());
  return app.Status() == 0 ? kExitDone : kExitFailed;
}

int DemoContentMain(const ParsedCommand& args) {
  if (!args.Arguments().empty()) throw UsageError("unexpected argument \"" + args.Arguments().front() + "\"");
  const std::string out = args.Get("out", "");
  if (out.empty()) throw UsageError("where to? give --out DIR");
  if (sim::demo::WriteSampleContent(out, SKYLOFT_VERSION)) {
    std::printf("sample content for version %s written to %s\n", SKYLOFT_VERSION, out.c_str());
  }
  return 0;
}

Registration demo({DemoSpec(), DemoMain});
Registration demoContent({DemoContentSpec(), DemoContentMain});

}  // namespace
}  // namespace skyloft::cli
