// The install panel on its own template while every package downloads: each
// frame every row is flagged for redrawing (as progress reports do), the
// loop list binds the visible rows again and the panel fills them in; then
// the same screen drawn into a 1280 x 720 frame. Reported per frame, for a
// list of 200 packages (five rows in view). A frame of the headset's 72 per
// second has 13.9 ms. Then a frame in which one package's bar moves, drawn
// into the window's kept surface, five times, its median going to the table of
// figures (median_reporter.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "installer/game_mgr.h"
#include "core/singleton_registry.h"
#include "engine/android/android_bridge.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/ui_renderer.h"
#include "engine/scene/scene.h"
#include "installer/install_mgr.h"
#include "median_reporter.h"
#include "screens/install_panel.h"
#include "screens/message_panel.h"
#include "sim/device/simulated_device.h"
#include "ui/loop_list.h"
#include "ui/ui_mgr.h"

namespace {

constexpr int kPackages = 200;

std::string MakeFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "skyloft-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  return tmpl;
}

// The installer started on a device publishing kPackages packages, its
// message dismissed, every package shown as downloading.
struct PanelWorld {
  PanelWorld() {
    engine::Console::SetEcho(false);
    root = MakeFolder();
    engine::Paths::SetPersistentDataPath(root + "/data");
    engine::Paths::SetStreamingAssetsPath(SKYLOFT_DEFAULT_ASSETS);
    engine::fs::CreateDirectories(root + "/data");
    nlohmann::ordered_json records = nlohmann::ordered_json::object();
    for (int id = 1; id <= kPackages; ++id) {
      records[std::to_string(id)] = {{"type", 0},
                                     {"id", id},
                                     {"name", "Environment number " + std::to_string(id)},
                                     {"apkName", "package" + std::to_string(id) + ".apk"},
                                     {"packageName", "com.environment.package" + std::to_string(id)}};
    }
    engine::fs::CreateDirectories(root + "/device");
    engine::fs::WriteAllText(root + "/device/catalogue.json",
                             nlohmann::ordered_json{{"installDic", {{"1", records}}}}.dump());
    engine::fs::WriteAllText(root + "/device/device.json", R"({"catalogue": "catalogue.json"})");
    MyFramework::SingletonRegistry::ResetAll();
    engine::FrameLoop::Main().ResetForTests();
    engine::android::Player::SetCurrentActivity(skyloft::sim::SimulatedDevice::Open(root + "/device"));
    skyloft::GameMgr::Instance().Start();
    auto& ui = MyFramework::UIMgr::Instance();
    auto& loop = engine::FrameLoop::Main();
    loop.RunUntil([&] { return ui.GetPanel<skyloft::InstallPanel>() && ui.GetPanel<skyloft::MessagePanel>(); }, 1000);
    ui.Hide<skyloft::MessagePanel>();
    loop.RunUntil([&] { return !ui.GetPanel<skyloft::MessagePanel>(); }, 1000);
    panel = ui.GetPanel<skyloft::InstallPanel>();
    for (auto& [id, state] : skyloft::InstallMgr::Instance().stateDic) state.stateType = skyloft::StateType::Downloading;
  }
  ~PanelWorld() {
    engine::Scene::Current().Clear();
    MyFramework::SingletonRegistry::ResetAll();
    engine::android::Player::SetCurrentActivity(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // One frame of progress for every package.
  void Progress(float& p) {
    p = p >= 1 ? 0 : p + 0.001f;
    auto& mgr = skyloft::InstallMgr::Instance();
    for (auto& [id, state] : mgr.stateDic) {
      state.downloadingProgress = p;
      panel->RefreshListItem(mgr.idIndexMap.at(id));
    }
  }
  // One frame of progress for the package on the first row only.
  void ProgressOne(float& p) {
    p = p >= 1 ? 0 : p + 0.001f;
    auto& mgr = skyloft::InstallMgr::Instance();
    for (auto& [id, state] : mgr.stateDic) {
      if (mgr.idIndexMap.at(id) != 0) continue;
      state.downloadingProgress = p;
      panel->RefreshListItem(0);
    }
  }
  std::string root;
  skyloft::InstallPanel* panel = nullptr;
};

void BM_InstallPanelFrame(benchmark::State& state) {
  PanelWorld world;
  if (!world.panel) {
    state.SkipWithError("the install panel did not open");
    return;
  }
  float p = 0;
  for (auto _ : state) {
    world.Progress(p);
    engine::FrameLoop::Main().RunFrame();
  }
  state.counters["rows_out"] = static_cast<double>(world.panel->listInstall->Items().size());
}
BENCHMARK(BM_InstallPanelFrame)->Unit(benchmark::kMicrosecond);

void BM_InstallPanelFrameDrawn(benchmark::State& state) {
  PanelWorld world;
  if (!world.panel) {
    state.SkipWithError("the install panel did not open");
    return;
  }
  engine::UIRenderer renderer;
  float p = 0;
  for (auto _ : state) {
    world.Progress(p);
    engine::FrameLoop::Main().RunFrame();
    benchmark::DoNotOptimize(renderer.RenderScene(1280, 720));
  }
}
BENCHMARK(BM_InstallPanelFrameDrawn)->Unit(benchmark::kMillisecond);

// The frame loop's frame and the window's drawing of it, into its kept
// 1280 x 720 surface, while one package's progress bar moves.
void BM_InstallPanelOneBarDrawn(benchmark::State& state) {
  PanelWorld world;
  if (!world.panel) {
    state.SkipWithError("the install panel did not open");
    return;
  }
  engine::UIRenderer renderer;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  renderer.DrawScene(surface);
  float p = 0;
  for (auto _ : state) {
    world.ProgressOne(p);
    engine::FrameLoop::Main().RunFrame();
    benchmark::DoNotOptimize(renderer.DrawScene(surface));
  }
  cairo_surface_destroy(surface);
  state.SetLabel("one bar moves, window surface (goal: at most 0.5 ms)");
}
BENCHMARK(BM_InstallPanelOneBarDrawn)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto runs = skyloft::bench::RunBenchmarks(argc, argv);
  if (!runs) return 1;
  skyloft::bench::ReportMedianTime(*runs, "BM_InstallPanelOneBarDrawn",
                                   "install panel: a frame in which one bar moves, drawn", 0.5, "<= 0.5 ms", 3);
  return 0;
}
