// Saving and loading a 10,000-entry package catalogue ("SceneDic"), package
// states ("StateDic") and message choices ("DontAgain") as the app does, and the same without the flush to disk (like the platform's
// serializer writing a file), and the serializer alone (which takes the short
// way for such a dictionary: nrbf_direct_writer.h, nrbf_direct_reader.h).
#include <benchmark/benchmark.h>

#include "app_main.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "data/binary_data_mgr.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "installer/info_for_installer.h"
#include "installer/install_mgr_types.h"

namespace {

using Scenes = std::map<int32_t, skyloft::InfoForInstaller>;

// The same entries as the peer's benchmark.
Scenes MakeScenes(int n) {
  Scenes d;
  for (int i = 0; i < n; ++i) {
    char uid[33];
    std::snprintf(uid, sizeof uid, "%032x", i);
    skyloft::InfoForInstaller r;
    r.type = i % 2;
    r.id = i;
    r.name = "Environment " + std::to_string(i);
    r.apkName = "env_" + std::to_string(i) + ".apk";
    r.packageName = "com.environment.e" + std::to_string(i);
    r.uid_md5 = uid;
    if (i % 2 == 1) r.url = "https://cdn.example.com/p/" + std::to_string(i) + ".apk";
    d.emplace(i, r);
  }
  return d;
}

std::string TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("skyloft-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}


// The same entries as the peer's benchmark for each file, in the maps the app
// keeps them in (installer/install_mgr_types.h).
skyloft::StoredSceneMap MakeStoredScenes(int n) {
  skyloft::StoredSceneMap d;
  d.reserve(static_cast<size_t>(n));
  for (auto& [k, v] : MakeScenes(n)) d.emplace(k, v);
  return d;
}

skyloft::StoredStateMap MakeStates(int n) {
  skyloft::StoredStateMap d;
  for (int i = 0; i < n; ++i) {
    skyloft::StateInfo s;
    s.stateType = static_cast<skyloft::StateType>(i % 11);
    s.downloadingProgress = static_cast<float>(i) / static_cast<float>(n);
    if (i % 3 == 0) s.downloadErrorMsg = "";
    else if (i % 3 == 1) s.downloadErrorMsg = std::nullopt;
    else s.downloadErrorMsg = "HTTP/1.1 404 Not Found " + std::to_string(i);
    d.emplace(i, s);
  }
  return d;
}

skyloft::DontShowAgainMap MakeChoices(int n) {
  skyloft::DontShowAgainMap d;
  for (int i = 0; i < n; ++i) d.emplace(static_cast<skyloft::MsgOpenType>(i), i % 2 == 0);
  return d;
}

// Serialize, write the file, read it, deserialize: what the peer measures.
template <typename Map>
void SaveLoad(benchmark::State& state, const Map& value, const char* file) {
  std::string dir = TempDir();
  std::string path = dir + "/" + file;
  int64_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out = engine::BinarySerializer::Serialize(value);
    engine::fs::WriteAllBytes(path, out);
    bytes = static_cast<int64_t>(out.size());
    // Read as the app's store reads it (BinaryDataMgr::LoadData).
    auto back = engine::BinarySerializer::Deserialize<Map>(engine::fs::ReadFileBytes(path));
    if (!back || back->size() != value.size()) state.SkipWithError("round trip lost entries");
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}

// The catalogue in an ordered tree map, as earlier figures were taken.
void BM_SaveLoadSceneDic(benchmark::State& state) {
  SaveLoad(state, MakeScenes(static_cast<int>(state.range(0))), "SceneDic.data");
}
BENCHMARK(BM_SaveLoadSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveLoadStoredSceneDic(benchmark::State& state) {
  SaveLoad(state, MakeStoredScenes(static_cast<int>(state.range(0))), "SceneDic.data");
}
BENCHMARK(BM_SaveLoadStoredSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveLoadStateDic(benchmark::State& state) {
  SaveLoad(state, MakeStates(static_cast<int>(state.range(0))), "StateDic.data");
}
BENCHMARK(BM_SaveLoadStateDic)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveLoadDontAgain(benchmark::State& state) {
  SaveLoad(state, MakeChoices(static_cast<int>(state.range(0))), "DontAgain.data");
}
BENCHMARK(BM_SaveLoadDontAgain)->Arg(10000)->Unit(benchmark::kMillisecond);

// The app's own path: BinaryDataMgr with its flushed, renamed save. Two
// values take turns, so every save replaces the file.
void BM_StoreSaveLoadSceneDic(benchmark::State& state) {
  Scenes scenes[2] = {MakeScenes(static_cast<int>(state.range(0))), {}};
  scenes[1] = scenes[0];
  scenes[1].begin()->second.name = "renamed";
  std::string dir = TempDir();
  engine::Paths::SetPersistentDataPath(dir);
  auto& store = MyFramework::BinaryDataMgr::Instance();
  size_t turn = 0;
  for (auto _ : state) {
    store.SaveData("SceneDic", scenes[turn++ % 2]);
    auto back = store.LoadData<Scenes>("SceneDic");
    if (!back || back->size() != scenes[0].size()) state.SkipWithError("round trip lost entries");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreSaveLoadSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

// A save of what the file already holds, as every load does with the maps
// it read: the store compares and leaves the file alone.
void BM_StoreSaveUnchangedSceneDic(benchmark::State& state) {
  Scenes scenes = MakeScenes(static_cast<int>(state.range(0)));
  std::string dir = TempDir();
  engine::Paths::SetPersistentDataPath(dir);
  auto& store = MyFramework::BinaryDataMgr::Instance();
  store.SaveData("SceneDic", scenes);
  for (auto _ : state) store.SaveData("SceneDic", scenes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreSaveUnchangedSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SerializeSceneDic(benchmark::State& state) {
  Scenes scenes = MakeScenes(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(engine::BinarySerializer::Serialize(scenes));
}
BENCHMARK(BM_SerializeSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeserializeSceneDic(benchmark::State& state) {
  std::vector<uint8_t> bytes = engine::BinarySerializer::Serialize(MakeScenes(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(engine::BinarySerializer::Deserialize<Scenes>(bytes));
}
BENCHMARK(BM_DeserializeSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

// The general way, which values the short way does not take go: the values
// into their object graph (the first half of a save) ...
void BM_ToGraphSceneDic(benchmark::State& state) {
  Scenes scenes = MakeScenes(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::BinarySerializer::ToGraph(engine::reflect::TypeOf<Scenes>(), &scenes));
}
BENCHMARK(BM_ToGraphSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

// ... and the stream into its object graph (the first half of a load).
void BM_ReadGraphSceneDic(benchmark::State& state) {
  std::vector<uint8_t> bytes = engine::BinarySerializer::Serialize(MakeScenes(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(engine::nrbf::Read(bytes));
}
BENCHMARK(BM_ReadGraphSceneDic)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

SKYLOFT_BENCHMARK_MAIN()
