// One catalogue load (InstallMgr::InitData) for 1,000, 10,000 and 100,000
// packages against the simulated device: the catalogue text from the host,
// the installed packages (a third of them installed), the stored files, the
// merge, the sort and the save. Each load starts from a fresh installer, as
// the first load of a run does; then a later load of the same run. Reports
// the time per load and per package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "core/singleton_registry.h"
#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/loop/frame_loop.h"
#include "installer/install_mgr.h"
#include "installer/installer_data.h"
#include "sim/device/simulated_device.h"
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
    engine::Paths::SetPersistentDataPath(root_ + "/data");
    // The canvas of the panel manager, which the load asks for the install panel.
    engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
    engine::fs::CreateDirectories(root_ + "/data");
    MakeDevice(root_ + "/device", count);
    engine::android::Player::SetCurrentActivity(skyloft::sim::SimulatedDevice::Open(root_ + "/device"));
  }
  ~LoadBench() {
    MyFramework::SingletonRegistry::ResetAll();
    engine::android::Player::SetCurrentActivity(nullptr);
    std::filesystem::remove_all(root_);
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

}  // namespace

BENCHMARK_MAIN();
