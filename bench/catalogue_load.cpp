// One catalogue load (InstallMgr::InitData) for 1,000, 10,000 and 100,000
// packages against the simulated device: the catalogue text from the host,
// the installed packages (a third of them installed), the stored files, the
// merge, the sort and the save. Each load starts from a fresh installer, as
// the first load of a run does; then a later load of the same run. Reports
// the time per load and per package.
//
// Then the figures with their goals (bench/bench_figures.h), from medians of
// alternating runs. Warm, in this process: the load of 10,000 packages, the
// growth to 100,000, a reload against a first load. As a user who starts the
// installer pays it, each in a new process on a first run ever (no stored
// files): the load of 10,000 packages; the load of 1,000,000 beside
// simdjson's DOM parse of the same text, also in a new process; the cost per
// package at 1,000,000 against 100,000; and the peak resident memory of the
// 1,000,000-package load (its growth during the load) against the text.
// SKYLOFT_BENCH_QUICK=1 leaves the figures out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_figures.h"
#include "core/singleton_registry.h"
#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/loop/frame_loop.h"
#include "installer/install_mgr.h"
#include "installer/installer_data.h"
#include "sim/device/simulated_device.h"
#include "startup/memory_policy.h"
#include "ui/ui_mgr.h"

namespace {

std::string MakeFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "skyloft-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  return tmpl;
}

// A device whose main app publishes `count` packages of kind 0, every third
// of them installed.
void MakeDevice(const std::string& folder, int count) {
  // The text is put together record by record: an ordered JSON object looks
  // its keys up one by one, which for 100,000 records would take minutes.
  std::string catalogue = R"({"installDic":{"0":{)";
  nlohmann::json installed = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    // Not in id order; 64 bits, as i * 7919 passes 2^31 below 300,000.
    const int id = static_cast<int>((int64_t(i) * 7919) % count) + 1;
    const std::string pkg = "com.environment.package" + std::to_string(id);
    const nlohmann::ordered_json record = {{"type", 0},
                                           {"id", id},
                                           {"name", "Environment " + std::to_string(id)},
                                           {"apkName", "package" + std::to_string(id) + ".apk"},
                                           {"packageName", pkg},
                                           {"uid_md5", "9f86d081884c7d65"},
                                           {"url", ""}};
    if (i > 0) catalogue += ',';
    catalogue += '"' + std::to_string(id) + "\":" + record.dump();
    if (id % 3 == 0) installed.push_back(pkg);
  }
  catalogue += "}}}";
  installed.push_back("com.android.settings");
  engine::fs::CreateDirectories(folder);
  engine::fs::WriteAllText(folder + "/catalogue.json", catalogue);
  nlohmann::json settings = {{"catalogue", "catalogue.json"}, {"installed", installed}};
  engine::fs::WriteAllText(folder + "/device.json", settings.dump());
}

// A device folder with `count` packages, the persistent data folder beside
// it, and the simulated device as the current activity. Removed at the end.
class LoadBench {
 public:
  explicit LoadBench(int count) : root_(MakeFolder()) {
    engine::Console::SetEcho(false);
    engine::fs::CreateDirectories(root_ + "/data");
    MakeDevice(root_ + "/device", count);
    MakeCurrent();
  }
  // A folder made by another LoadBench (of the parent process), used as it
  // is and left in place.
  explicit LoadBench(const std::string& madeBefore) : root_(madeBefore), owned_(false) {
    engine::Console::SetEcho(false);
    MakeCurrent();
  }
  // This device and its data folder as the ones the installer uses.
  void MakeCurrent() {
    engine::Paths::SetPersistentDataPath(root_ + "/data");
    // The canvas of the panel manager, which the load asks for the install panel.
    engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
    engine::android::Player::SetCurrentActivity(skyloft::sim::SimulatedDevice::Open(root_ + "/device"));
  }
  const std::string& Folder() const { return root_; }
  ~LoadBench() {
    MyFramework::SingletonRegistry::ResetAll();
    engine::android::Player::SetCurrentActivity(nullptr);
    if (owned_) std::filesystem::remove_all(root_);
  }
  // A new installer, with the panel manager and its canvas, which exist
  // long before a load at run time.
  static skyloft::InstallMgr& FreshInstaller() {
    MyFramework::SingletonRegistry::ResetAll();
    engine::FrameLoop::Main().ResetForTests();
    auto& mgr = skyloft::InstallMgr::Instance();
    MyFramework::UIMgr::Instance();
    return mgr;
  }

 private:
  std::string root_;
  bool owned_ = true;
};

void Report(benchmark::State& state, int count, size_t listed) {
  if (listed != static_cast<size_t>(count)) state.SkipWithError("not every package was listed");
  state.counters["packages"] = count;
  state.counters["per_package"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_CatalogueLoad(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  LoadBench bench(count);
  size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto& mgr = LoadBench::FreshInstaller();
    state.ResumeTiming();
    mgr.InitData();
    listed = mgr.ListScenes().size();
  }
  Report(state, count, listed);
}
BENCHMARK(BM_CatalogueLoad)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A later load of the same run (the refresh button, the return from the main
// app): every record is known already, so only the states and the list are
// rebuilt.
void BM_CatalogueReload(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  LoadBench bench(count);
  auto& mgr = LoadBench::FreshInstaller();
  mgr.InitData();
  for (auto _ : state) mgr.InitData();
  Report(state, count, mgr.ListScenes().size());
}
BENCHMARK(BM_CatalogueReload)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The part of a load that reads the catalogue text (InstallerData::FromJson),
// so the growth of the whole load can be told apart from the reader's.
void BM_CatalogueRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string root = MakeFolder();
  MakeDevice(root, count);
  const std::string text = engine::fs::ReadAllText(root + "/catalogue.json");
  for (auto _ : state) {
    auto data = skyloft::InstallerData::FromJson(text);
    benchmark::DoNotOptimize(data);
  }
  state.counters["per_package"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_CatalogueRead)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// --- the figures ---

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Spread(const std::vector<double>& v) {
  char out[64];
  std::snprintf(out, sizeof out, "%.1f-%.1f", *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  return out;
}

double MillisecondsOf(skyloft::InstallMgr& mgr) {
  const auto start = std::chrono::steady_clock::now();
  mgr.InitData();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One line of /proc/self/status ("VmRSS", "VmHWM") in bytes.
long long StatusBytes(const std::string& name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1) * 1024;
  }
  return -1;
}

// What one run in a new process measured.
struct ChildRun {
  double ms = 0, text = 0, peak = 0, retained = 0;
};

// Resets the peak resident memory to the present, so only what follows counts.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The child's side of a load in a new process: the first load of a first
// run ever (no stored files) of the device the parent made. Prints the time
// of the load, the text's size, the peak and the retained growth of
// resident memory.
int LoadRun(const std::string& folder, int count) {
  std::filesystem::remove_all(folder + "/data");
  engine::fs::CreateDirectories(folder + "/data");
  LoadBench bench(folder);
  auto& mgr = LoadBench::FreshInstaller();
  const long long text = static_cast<long long>(std::filesystem::file_size(folder + "/device/catalogue.json"));
  ResetPeak();
  const long long before = StatusBytes("VmRSS");
  const double ms = MillisecondsOf(mgr);
  const long long peak = StatusBytes("VmHWM");
  const long long after = StatusBytes("VmRSS");
  if (mgr.ListScenes().size() != static_cast<size_t>(count)) return 2;
  std::printf("%.4f %lld %lld %lld\n", ms, text, peak - before, after - before);
  std::fflush(stdout);
  return 0;
}

// The child's side of the peer: simdjson's DOM parse of the same text, the
// text already in memory, the parser new as in a process that starts.
int ParseRun(const std::string& file) {
  simdjson::padded_string text;
  if (simdjson::padded_string::load(file).get(text) != simdjson::SUCCESS) return 2;
  ResetPeak();
  const long long before = StatusBytes("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (parser.parse(text).get(doc) != simdjson::SUCCESS) return 3;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long long peak = StatusBytes("VmHWM");
  std::printf("%.4f %zu %lld 0\n", ms, text.size(), peak - before);
  std::fflush(stdout);
  return 0;
}

// Runs this program again with `args` and reads its line.
bool RunChild(const char* self, const std::vector<std::string>& args, ChildRun& out) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(self)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(self, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buf[256];
  for (ssize_t got; (got = ::read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "%lf %lf %lf %lf", &out.ms, &out.text, &out.peak, &out.retained) == 4;
}

bool LoadInNewProcess(const char* self, const LoadBench& device, int count, ChildRun& out) {
  return RunChild(self, {"--load-run", device.Folder(), std::to_string(count)}, out);
}

std::string MedianWithSpread(const std::vector<double>& v, int runs) {
  char out[96];
  std::snprintf(out, sizeof out, "%.2f ms (%s over %d runs)", Median(v), Spread(v).c_str(), runs);
  return out;
}

// The figures of loads in one process that has loaded before: the text, the
// code and the allocator's pages are all warm.
void ReportWarmFigures(LoadBench& small, LoadBench& large) {
  using skyloft::bench::ReportFigure;
  constexpr int kRuns = 11;
  // Loads of 10,000 and 100,000 alternate, so a change in the machine's load
  // touches both alike.
  std::vector<double> first10k, first100k, again10k, again100k;
  for (int run = 0; run < kRuns; ++run) {
    for (LoadBench* bench : {&small, &large}) {
      bench->MakeCurrent();
      auto& mgr = LoadBench::FreshInstaller();
      const double first = MillisecondsOf(mgr);
      const double again = MillisecondsOf(mgr);
      (bench == &small ? first10k : first100k).push_back(first);
      (bench == &small ? again10k : again100k).push_back(again);
    }
  }
  char measured[160];
  const double load10k = Median(first10k);
  ReportFigure("catalogue load, 10,000 packages, warm", MedianWithSpread(first10k, kRuns), "at most 10 ms",
               load10k <= 10);

  std::vector<double> growth;
  for (int i = 0; i < kRuns; ++i) growth.push_back(first100k[i] / first10k[i]);
  const double ratio = Median(first100k) / load10k;
  std::snprintf(measured, sizeof measured, "%.1f x (%.0f ms; pairs %s)", ratio, Median(first100k), Spread(growth).c_str());
  ReportFigure("catalogue load, 100,000 vs 10,000, warm", measured, "at most 12 x", ratio <= 12);

  const double reload10k = Median(again10k) / load10k, reload100k = Median(again100k) / Median(first100k);
  std::snprintf(measured, sizeof measured, "%.2f x at 10,000, %.2f x at 100,000", reload10k, reload100k);
  ReportFigure("catalogue reload vs first load, warm", measured, "at most 1 x", std::max(reload10k, reload100k) <= 1);
}

// The figures of a load as a user who starts the installer pays it: a new
// process, the first run ever (no stored files), beside simdjson's DOM parse
// of the same text in a new process.
void ReportNewProcessFigures(const char* self, const LoadBench& small, const LoadBench& large) {
  using skyloft::bench::ReportFigure;
  char measured[200];
  constexpr int kSmallRuns = 11;
  std::vector<double> small10k;
  for (int run = 0; run < kSmallRuns; ++run) {
    ChildRun child;
    if (!LoadInNewProcess(self, small, 10'000, child)) {
      ReportFigure("catalogue load, 10,000 packages, new process, first run", "the measuring run failed",
                   "at most 10 ms", false);
      return;
    }
    small10k.push_back(child.ms);
  }
  ReportFigure("catalogue load, 10,000 packages, new process, first run", MedianWithSpread(small10k, kSmallRuns),
               "at most 10 ms", Median(small10k) <= 10);

  // A million packages, their load, the peer's parse and the load of
  // 100,000 alternate.
  constexpr int kLargeRuns = 5;
  LoadBench huge(1'000'000);
  std::vector<double> load1m, parse1m, load100k, peakTimes, versus, peerPeakTimes;
  ChildRun memory;
  for (int run = 0; run < kLargeRuns; ++run) {
    ChildRun ours, peer, tenth;
    if (!LoadInNewProcess(self, huge, 1'000'000, ours) ||
        !RunChild(self, {"--parse-run", huge.Folder() + "/device/catalogue.json"}, peer) ||
        !LoadInNewProcess(self, large, 100'000, tenth)) {
      ReportFigure("catalogue load, 1,000,000 packages, new process, vs simdjson DOM parse", "the measuring run failed",
                   "at most 2 x", false);
      return;
    }
    load1m.push_back(ours.ms);
    parse1m.push_back(peer.ms);
    load100k.push_back(tenth.ms);
    versus.push_back(ours.ms / peer.ms);
    peakTimes.push_back(ours.peak / ours.text);
    peerPeakTimes.push_back(peer.peak / peer.text);
    memory = ours;
  }
  const double times = Median(load1m) / Median(parse1m);
  std::snprintf(measured, sizeof measured, "%.2f x (load %.0f ms, %s; parse %.0f ms, %s; pairs %s)", times,
                Median(load1m), Spread(load1m).c_str(), Median(parse1m), Spread(parse1m).c_str(),
                Spread(versus).c_str());
  ReportFigure("catalogue load, 1,000,000 packages, new process, vs simdjson DOM parse", measured, "at most 2 x",
               times <= 2);

  const double perPackage = (Median(load1m) / 1e6) / (Median(load100k) / 1e5);
  std::snprintf(measured, sizeof measured, "%.2f x (%.0f ns at 1,000,000, %.0f ns at 100,000)", perPackage,
                Median(load1m) * 1e6 / 1e6, Median(load100k) * 1e6 / 1e5);
  ReportFigure("catalogue load per package, 1,000,000 vs 100,000, new process", measured, "at most 1.2 x",
               perPackage <= 1.2);

  const double peak = Median(peakTimes);
  std::snprintf(measured, sizeof measured,
                "%.2f x (peak %.0f MB, kept %.0f MB, text %.0f MB; runs %.2f-%.2f; simdjson's DOM parse %.2f x)", peak,
                memory.peak / 1e6, memory.retained / 1e6, memory.text / 1e6,
                *std::min_element(peakTimes.begin(), peakTimes.end()),
                *std::max_element(peakTimes.begin(), peakTimes.end()), Median(peerPeakTimes));
  ReportFigure("memory of a 1,000,000-package catalogue vs its text, new process", measured, "at most 2.5 x",
               peak <= 2.5);
}

void ReportFigures(const char* self) {
  LoadBench small(10'000), large(100'000);
  ReportWarmFigures(small, large);
  ReportNewProcessFigures(self, small, large);
}

}  // namespace

int main(int argc, char** argv) {
  // The installer runs under this policy (see main), and so does its load here.
  skyloft::startup::UseMemoryPolicy();
  if (argc == 4 && std::string(argv[1]) == "--load-run") return LoadRun(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "--parse-run") return ParseRun(argv[2]);
  // A device folder left in place, for a profiler run of --load-run on it.
  if (argc == 4 && std::string(argv[1]) == "--make-device") {
    MakeDevice(std::string(argv[2]) + "/device", std::atoi(argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (const char* quick = std::getenv("SKYLOFT_BENCH_QUICK"); !quick || std::string(quick) != "1") ReportFigures(argv[0]);
  return 0;
}
