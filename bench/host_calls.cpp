// What the installer's catalogue load spends in the host: the calls
// "getInstalledApplications" and "getSceneList" on the simulated device for
// 1,000, 10,000 and 100,000 installed apps and catalogue records, and one
// message dispatched by name through OnJavaCall. Reports the time per call
// and per app or record.
#include <benchmark/benchmark.h>

#include "app_main.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "host/host_message_routes.h"
#include "host/java_msg_handler.h"
#include "sim/device/simulated_device.h"

namespace {

// Owns a device folder on disk and keeps the device opened from it as the process-wide current
// activity for its own lifetime. The destructor sets that activity to null whatever it is by then,
// so two of these should not overlap.
struct Device {
  std::string folder;
  std::shared_ptr<skyloft::sim::SimulatedDevice> device;

  explicit Device(int64_t n) {
    // The name depends on n alone, so a folder left by an interrupted run is found again here and
    // must be emptied first.
    folder = (std::filesystem::temp_directory_path() / ("skyloft-bench-device-" + std::to_string(n))).string();
    std::filesystem::remove_all(folder);
    engine::fs::CreateDirectories(folder);
    nlohmann::ordered_json doc;
    // Set up front so that n = 0 still writes an empty array rather than no key.
    doc["installed"] = nlohmann::ordered_json::array();
    std::string catalogue = R"({"installDic": {"0": [)";
    for (int64_t i = 0; i < n; ++i) {
      doc["installed"].push_back("com.environment.scene" + std::to_string(i));
      // The comma goes before each record but the first: n = 2 gives [{"id": 0, ...}, {"id": 1,
      // ...}].
      if (i) catalogue += ",";
      catalogue += R"({"id": )" + std::to_string(i) + R"(, "name": "Scene )" + std::to_string(i) +
                   R"(", "packageName": "com.environment.scene)" + std::to_string(i) +
                   R"(", "apkName": "scene)" + std::to_string(i) + R"(.apk", "type": 0})";
    }
    catalogue += "]}}";
    doc["catalogue"] = "list.json";
    // Both files are written before Open is given the folder.
    engine::fs::WriteAllText(folder + "/device.json", doc.dump());
    engine::fs::WriteAllText(folder + "/list.json", catalogue);
    device = skyloft::sim::SimulatedDevice::Open(folder);
    engine::android::Player::SetCurrentActivity(device);
  }
  ~Device() {
    // The activity and this object's own reference are let go before the folder is deleted.
    engine::android::Player::SetCurrentActivity(nullptr);
    device.reset();
    std::filesystem::remove_all(folder);
  }
};

void BM_GetInstalledApplications(benchmark::State& state) {
  // Built outside the timed loop, so writing the files is not measured, though it is repeated each
  // time the library calls this function.
  Device d(state.range(0));
  for (auto _ : state) {
    auto ids = engine::android::Bridge::Call<std::vector<std::string>>("getInstalledApplications");
    benchmark::DoNotOptimize(ids.data());
  }
  // Seconds per installed app.
  state.counters["per_app"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetInstalledApplications)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GetSceneList(benchmark::State& state) {
  Device d(state.range(0));
  for (auto _ : state) {
    auto text = engine::android::Bridge::Call<std::optional<std::string>>("getSceneList");
    benchmark::DoNotOptimize(text->data());
  }
  // Seconds per catalogue record.
  state.counters["per_record"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetSceneList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OnJavaCallDispatch(benchmark::State& state) {
  engine::Console::SetEcho(false);
  Device d(1);
  int received = 0;
  // The lambda refers to the local counter, so the routes are cleared before this function
  // returns.
  skyloft::HostMessageRoutes::installDone = [&](const std::optional<std::string>&) { ++received; };
  auto* handler = skyloft::JavaMsgHandler::Instance();
  // Made once, so the loop times the dispatch and not the building of the string.
  const std::optional<std::string> msg = std::string("OnInstallDone:true");
  for (auto _ : state) handler->OnJavaCall(msg);
  benchmark::DoNotOptimize(received);
  skyloft::HostMessageRoutes::ClearForTests();
}
BENCHMARK(BM_OnJavaCallDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, which has to stand outside the unnamed namespace.
SKYLOFT_BENCHMARK_MAIN()
