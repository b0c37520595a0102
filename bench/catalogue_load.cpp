// One catalogue load (InstallMgr::InitData) for 1,000, 10,000 and 100,000
// packages against the simulated device: the catalogue text from the host,
// the installed packages (a third of them installed), the stored files, the
// merge, the sort and the save. Each load starts from a fresh installer, as
// the first load of a run does; then a later load of the same run. Reports
// the time per load and per package.
//
// Then the figures with their goals (bench/bench_figures.h), from medians of
// alternating runs: the load of 10,000 packages, the growth to 100,000, a
// reload against a first load, and the memory of a 1,000,000-package
// catalogue, measured in a child process of this program as its peak
// resident memory during the load minus the resident memory just before it.
// SKYLOFT_BENCH_QUICK=1 leaves the figures out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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
    const int id = (i * 7919) % count + 1;  // not in id order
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

// The child's side of the memory figure: one first load of the device the
// parent made; prints the text's size, the peak and the retained growth of
// resident memory.
int MemoryRun(const std::string& folder, int count) {
  LoadBench bench(folder);
  auto& mgr = LoadBench::FreshInstaller();
  const long long text = static_cast<long long>(std::filesystem::file_size(folder + "/device/catalogue.json"));
  // The peak so far (making the device) does not count: reset it.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long long before = StatusBytes("VmRSS");
  mgr.InitData();
  const long long peak = StatusBytes("VmHWM");
  const long long after = StatusBytes("VmRSS");
  if (mgr.ListScenes().size() != static_cast<size_t>(count)) return 2;
  std::printf("%lld %lld %lld\n", text, peak - before, after - before);
  std::fflush(stdout);
  return 0;
}

struct MemoryFigure {
  double text = 0, peak = 0, retained = 0;
};

// Makes a device of `count` packages and runs this program again as
// `--memory-run FOLDER COUNT` on it, reading its line.
bool MeasureMemory(const char* self, int count, MemoryFigure& out) {
  LoadBench device(count);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    const std::string n = std::to_string(count);
    ::execl(self, self, "--memory-run", device.Folder().c_str(), n.c_str(), static_cast<char*>(nullptr));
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
  return std::sscanf(text.c_str(), "%lf %lf %lf", &out.text, &out.peak, &out.retained) == 3;
}

void ReportFigures(const char* self) {
  using skyloft::bench::ReportFigure;
  constexpr int kRuns = 11;
  // Loads of 10,000 and 100,000 alternate, so a change in the machine's load
  // touches both alike.
  LoadBench small(10'000), large(100'000);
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
  std::snprintf(measured, sizeof measured, "%.2f ms (%s over %d runs)", load10k, Spread(first10k).c_str(), kRuns);
  ReportFigure("catalogue load, 10,000 packages", measured, "at most 10 ms", load10k <= 10);

  std::vector<double> growth;
  for (int i = 0; i < kRuns; ++i) growth.push_back(first100k[i] / first10k[i]);
  const double ratio = Median(first100k) / load10k;
  std::snprintf(measured, sizeof measured, "%.1f x (%.0f ms; pairs %s)", ratio, Median(first100k), Spread(growth).c_str());
  ReportFigure("catalogue load, 100,000 vs 10,000", measured, "at most 12 x", ratio <= 12);

  const double reload10k = Median(again10k) / load10k, reload100k = Median(again100k) / Median(first100k);
  std::snprintf(measured, sizeof measured, "%.2f x at 10,000, %.2f x at 100,000", reload10k, reload100k);
  ReportFigure("catalogue reload vs first load", measured, "at most 1 x", std::max(reload10k, reload100k) <= 1);

  MemoryFigure memory;
  if (!MeasureMemory(self, 1'000'000, memory)) {
    ReportFigure("memory of a 1,000,000-package catalogue vs its text", "the measuring run failed", "at most 4 x", false);
    return;
  }
  const double times = memory.peak / memory.text;
  std::snprintf(measured, sizeof measured, "%.2f x (peak %.0f MB, kept %.0f MB, text %.0f MB)", times, memory.peak / 1e6,
                memory.retained / 1e6, memory.text / 1e6);
  ReportFigure("memory of a 1,000,000-package catalogue vs its text", measured, "at most 4 x", times <= 4);
}

}  // namespace

int main(int argc, char** argv) {
  // The installer runs under this policy (see main), and so does its load here.
  skyloft::startup::UseMemoryPolicy();
  if (argc == 4 && std::string(argv[1]) == "--memory-run") return MemoryRun(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (const char* quick = std::getenv("SKYLOFT_BENCH_QUICK"); !quick || std::string(quick) != "1") ReportFigures(argv[0]);
  return 0;
}
