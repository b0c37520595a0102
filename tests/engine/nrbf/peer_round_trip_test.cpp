// Round trips through the platform's serializer: it reads what we write, and
// we read what it writes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/ordered_map.h"
#include "data/stored_file_json.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/io/file_system.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "peer.h"
#include "support/engine_test.h"

namespace {

using skyloft::InfoForInstaller;
using skyloft::StateInfo;
using skyloft::StateType;
using skyloft::testing::RunPeer;
using Scenes = MyFramework::OrderedMap<int32_t, InfoForInstaller>;
using States = MyFramework::OrderedMap<int32_t, StateInfo>;

std::string Quoted(const std::optional<std::string>& s) {
  if (!s) return "null";
  std::string out = "\"";
  for (char c : *s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string PeerDumpOf(const Scenes& scenes) {
  std::ostringstream out;
  for (const auto& [k, r] : scenes) {
    out << k << " type=" << r.type << " id=" << r.id << " name=" << Quoted(r.name) << " apkName=" << Quoted(r.apkName)
        << " packageName=" << Quoted(r.packageName) << " uid_md5=" << Quoted(r.uid_md5) << " url=" << Quoted(r.url)
        << "\n";
  }
  return out.str();
}

class PeerRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (skyloft::testing::PeerExecutable().empty()) {
      GTEST_FAIL() << "Mono (mono-mcs, mono-runtime) is needed for this test: run scripts/install-deps";
    }
    dir_ = skyloft::testing::MakeTempDir("skyloft-peer");
  }
  void TearDown() override { skyloft::testing::RemoveTree(dir_); }

  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string path = dir_ + "/" + name;
    engine::fs::WriteAllBytes(path, bytes);
    return path;
  }
  std::string dir_;
};

Scenes ManyScenes(int n) {
  Scenes scenes;
  for (int i = 0; i < n; ++i) {
    InfoForInstaller r;
    r.type = i % 3 == 0 ? 1 : 0;
    r.id = i * 7 - 40;  // negative ids too
    r.name = i % 5 == 0 ? std::optional<std::string>() : "Scène \"" + std::to_string(i) + "\" \\ 東京";
    r.apkName = "env_" + std::to_string(i) + ".apk";
    r.packageName = i % 4 == 0 ? std::string() : "com.environment.e" + std::to_string(i);
    r.uid_md5 = i % 2 == 0 ? std::string() : std::optional<std::string>();
    r.url = r.type == 1 ? "https://cdn.example.com/" + std::to_string(i) : std::optional<std::string>();
    scenes.emplace(r.id, r);
  }
  return scenes;
}

TEST_F(PeerRoundTripTest, ThePeerReadsWhatWeWrite) {
  for (int n : {0, 1, 3, 4, 8, 40}) {  // bucket counts grow through 3, 7, 17, 37, 79
    SCOPED_TRACE(n);
    Scenes scenes = ManyScenes(n);
    std::string path = Write(engine::BinarySerializer::Serialize(scenes), "scenes.data");
    auto run = RunPeer("dump " + path);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, PeerDumpOf(scenes));
  }

  States states;
  states.emplace(5, StateInfo{StateType::InstallDone, 1.0f, ""});
  states.emplace(-2, StateInfo{StateType::DownloadError, 0.5f, "timeout: \"x\""});
  states.emplace(9, StateInfo{StateType::Install, 0.25f, std::nullopt});
  std::string path = Write(engine::BinarySerializer::Serialize(states), "states.data");
  auto run = RunPeer("dump " + path);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "5 stateType=10 progress=1 error=\"\"\n"
            "-2 stateType=4 progress=0.5 error=\"timeout: \\\"x\\\"\"\n"
            "9 stateType=6 progress=0.25 error=null\n");
}

TEST_F(PeerRoundTripTest, WeReadWhatThePeerWrites) {
  // Removals leave a free slot in the peer's dictionary; shared texts make
  // the stream refer back to earlier objects.
  std::string rows =
      "12\t0\t12\tForest\tforest.apk\tcom.environment.forest\t<null>\t<null>\n"
      "3\t1\t3\tSame\tsame.apk\tcom.environment.same\tSame\thttps://x/same.apk\n"
      "7\t0\t7\tSame\tlake.apk\tcom.environment.lake\t\t\n"
      "DEL 12\n";
  for (bool intern : {false, true}) {
    SCOPED_TRACE(intern);
    std::string path = dir_ + "/peer.data";
    auto run = RunPeer("write scenes " + path, rows, intern);
    ASSERT_EQ(run.status, 0) << run.output;
    auto scenes = engine::BinarySerializer::Deserialize<Scenes>(engine::fs::ReadAllBytes(path));
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->size(), 2u);
    EXPECT_EQ(scenes->begin()->first, 3);
    EXPECT_EQ(scenes->at(3).uid_md5, "Same");
    EXPECT_EQ(scenes->at(7).name, "Same");
    EXPECT_EQ(scenes->at(7).url, "");
    EXPECT_FALSE(scenes->contains(12));
  }

  std::string path = dir_ + "/dontagain.data";
  auto run = RunPeer("write dontagain " + path, "1\ttrue\n0\tfalse\n");
  ASSERT_EQ(run.status, 0) << run.output;
  auto json = MyFramework::StoredGraphToJson(engine::nrbf::Read(engine::fs::ReadAllBytes(path)).graph);
  EXPECT_EQ(json, nlohmann::ordered_json::parse(R"({"entries": [[1, true], [0, false]]})"));
}

// Rows of the peer's input: key, type, id, name, apkName, packageName,
// uid_md5, url; "<null>" for a missing text.
Scenes ScenesFromRows(const std::string& rows) {
  Scenes scenes;
  std::istringstream in(rows);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream cellsIn(line);
    while (std::getline(cellsIn, cell, '\t')) cells.push_back(cell);
    while (cells.size() < 8) cells.push_back("");
    auto text = [&](int i) { return cells[i] == "<null>" ? std::optional<std::string>() : cells[i]; };
    scenes.emplace(std::stoi(cells[0]), InfoForInstaller{std::stoi(cells[1]), std::stoi(cells[2]), text(3), text(4),
                                                         text(5), text(6), text(7)});
  }
  return scenes;
}

TEST_F(PeerRoundTripTest, BothWritersNumberTextsAfterTheSharedEmptyTextAsThePeerDoes) {
  // Every empty text is one object; a member referring back to it spends an
  // id unless that text was the last one met.
  const std::vector<std::string> cases = {
      "1\t0\t1\t\ta1\tp1\tu1\tx1\n"
      "2\t0\t2\t\ta2\tp2\tu2\tx2\n",
      "1\t0\t1\ta1\t\tp1\t\tx1\n"
      "2\t1\t2\t\t\t<null>\t\tx2\n"
      "3\t0\t3\tn3\ta3\tp3\tu3\t\n"
      "4\t0\t4\t\ta4\tp4\tu4\tx4\n",
  };
  for (const std::string& rows : cases) {
    SCOPED_TRACE(rows);
    std::string path = dir_ + "/peer.data";
    auto run = RunPeer("write scenes " + path, rows);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> peer = engine::fs::ReadAllBytes(path);
    Scenes scenes = ScenesFromRows(rows);
    EXPECT_EQ(engine::BinarySerializer::Serialize(scenes), peer) << "direct writer";
    EXPECT_EQ(engine::nrbf::Write(engine::BinarySerializer::ToGraph(engine::reflect::TypeOf<Scenes>(), &scenes)), peer)
        << "object-graph writer";
  }
}

TEST_F(PeerRoundTripTest, SharedTextsAreWrittenAsThePeerWritesThem) {
  // With shared texts the stream refers back to the first copy; the ids
  // after such a reference must match the platform's.
  const std::vector<std::string> cases = {
      "1\t0\t1\tSame\ta.apk\tSame\tSame\t<null>\n"
      "2\t0\t2\tSame\tb.apk\tcom.environment.b\tSame\t<null>\n",
      "1\t0\t1\tX\ta\tX\t<null>\t<null>\n"
      "2\t0\t2\tb1\tb2\t<null>\t<null>\t<null>\n"
      "3\t0\t3\tc1\tX\t<null>\t<null>\t<null>\n"
      "4\t0\t4\td1\t<null>\t<null>\t<null>\t<null>\n",
  };
  for (const std::string& rows : cases) {
    SCOPED_TRACE(rows);
    std::string path = dir_ + "/peer.data";
    auto run = RunPeer("write scenes " + path, rows, true);
    ASSERT_EQ(run.status, 0) << run.output;

    Scenes scenes = ScenesFromRows(rows);
    engine::nrbf::Graph graph = engine::BinarySerializer::ToGraph(engine::reflect::TypeOf<Scenes>(), &scenes);
    // Share equal texts, as interned literals are.
    std::unordered_map<std::string, engine::nrbf::Object*> first;
    for (auto& object : graph.objects) {
      for (auto& v : object.values) {
        if (v.kind == engine::nrbf::Value::Kind::Object && v.object->kind == engine::nrbf::Object::Kind::String) {
          v.object = first.emplace(v.object->Text(), v.object).first->second;
        }
      }
    }
    EXPECT_EQ(engine::nrbf::Write(graph), engine::fs::ReadAllBytes(path));
  }
}

}  // namespace
