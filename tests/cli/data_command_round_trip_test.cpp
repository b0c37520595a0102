// `skyloft-installer data dump|write`, run as a person would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_run.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace {

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

Result Cli(const std::string& args, const std::string& dir, const std::string& input = "") {
  std::string in = dir + "/stdin";
  engine::fs::WriteAllText(in, input);
  std::string errFile = dir + "/stderr";
  std::string cmd = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer data " + args + " < " + in + " 2> " + errFile;
  Result r;
  auto run = skyloft::testing::RunCommand(cmd);
  r.out = run.output;
  r.status = run.status;
  r.err = engine::fs::ReadAllText(errFile);
  return r;
}

std::string Fixture(const std::string& name) { return std::string(SKYLOFT_TEST_FIXTURES) + "/stored-files/" + name; }

class DataCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-data-cli"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  std::string dir;
};

TEST_F(DataCommandTest, DumpThenWriteReproducesEachFixture) {
  for (auto [name, kind] : {std::pair{"scenes-3", "scenes"}, {"scenes-backrefs", "scenes"}, {"states-4", "states"}, {"dontagain-2", "dontagain"}}) {
    SCOPED_TRACE(name);
    Result dump = Cli("dump " + Fixture(std::string(name) + ".data"), dir);
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out),
              nlohmann::json::parse(engine::fs::ReadAllText(Fixture(std::string(name) + ".json"))));
    Result write = Cli(std::string("write ") + kind + " " + dir + "/out.data", dir, dump.out);
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(engine::fs::ReadAllBytes(dir + "/out.data"), engine::fs::ReadAllBytes(Fixture(std::string(name) + ".data")));
  }
}

TEST_F(DataCommandTest, OtherGraphsPrintAsClassesWithMembers) {
  // The states file's root is a dictionary; a stream whose root is a plain
  // object prints with its class name.
  const unsigned char bytes[] = {0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0,
                                 4, 1, 0, 0, 0, 3, 'S', '.', 'P', 1, 0, 0, 0, 1, 'x', 0, 8, 5, 0, 0, 0, 11};
  engine::fs::WriteAllBytes(dir + "/p.data", std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  Result dump = Cli("dump " + dir + "/p.data", dir);
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(nlohmann::json::parse(dump.out), nlohmann::json::parse(R"({"root": {"class": "S.P", "members": {"x": 5}}})"));
}

TEST_F(DataCommandTest, BadFilesAndBadJsonGiveOneLineAndAFailingStatus) {
  engine::fs::WriteAllText(dir + "/junk.data", "junk");
  struct Case {
    std::string args, input, fragment;
  };
  const std::vector<Case> cases = {
      {"dump " + dir + "/junk.data", "", "not readable"},
      {"dump " + dir + "/none.data", "", "none.data"},
      {"write scenes " + dir + "/o.data", "{\"entries\": [", "not JSON"},
      {"write scenes " + dir + "/o.data", "{\"entries\": [[1, {\"id\": \"x\"}]]}", "entries[0]"},
      {"write states " + dir + "/o.data", "{\"entries\": [[1, {}], [1, {}]]}", "repeated key"},
      {"write dontagain " + dir + "/o.data", "[]", "expected {\"entries\""},
      // A misspelled member is named, not dropped.
      {"write states " + dir + "/o.data", "{\"entries\": [[1, {\"stateTyp\": 4}]]}", "unknown member \"stateTyp\""},
      {"write scenes " + dir + "/o.data", "{\"entries\": [[1, {\"name\": \"a\", \"URL\": \"b\"}]]}",
       "entries[0] value: unknown member \"URL\""},
      // A key of the wrong type is named as the key.
      {"write states " + dir + "/o.data", "{\"entries\": [[\"x\", {\"stateType\": 4}]]}", "entries[0] key:"},
      {"write dontagain " + dir + "/o.data", "{\"entries\": [[1.5, true]]}", "entries[0] key:"},
      {"write dontagain " + dir + "/o.data", "{\"entries\": [[1, 3]]}", "entries[0] value:"},
      // Only a state the app has.
      {"write states " + dir + "/o.data", "{\"entries\": [[1, {\"stateType\": 99}]]}",
       "entries[0] value.stateType: 99 is not a StateType (0 None, 1 WaitForDownload,"},
      {"write states " + dir + "/o.data", "{\"entries\": [[1, {\"stateType\": -1}]]}", "-1 is not a StateType"},
      // The output is named as the user gave it, not as the file written
      // first beside it.
      {"write states " + dir + "/no/such/s5.data", "{\"entries\": []}",
       dir + "/no/such/s5.data: the folder " + dir + "/no/such does not exist"},
      {"write states " + dir, "{\"entries\": []}", dir + ": is a folder; give a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Cli(c.args, dir, c.input);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(engine::fs::FileExists(dir + "/o.data"));
}

}  // namespace
