// `data write` as a person runs it: the JSON on standard input becomes the
// stored file, and what it refuses it names, with the file the user gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

skyloft::testing::CommandResult WriteStates(const std::string& json, const std::string& out) {
  return RunCommand("printf '%s' '" + json + "' | " + InstallerCommand() + " data write states '" + out + "' 2>&1");
}

TEST(DataWriteTest, WritesWhatDumpReadsAndNamesTheUsersFileInItsErrors) {
  const std::string dir = skyloft::testing::MakeTempDir("skyloft-data-write");
  const std::string state = R"({"entries": [[3, {"stateType": STATE, "downloadingProgress": 0.5, "downloadErrorMsg": ""}]]})";
  auto withState = [&](const std::string& n) { return std::string(state).replace(state.find("STATE"), 5, n); };

  auto ok = WriteStates(withState("10"), dir + "/s.data");
  ASSERT_EQ(ok.status, 0) << ok.output;
  auto dump = RunCommand(InstallerCommand() + " data dump '" + dir + "/s.data'");
  EXPECT_NE(dump.output.find("\"stateType\": 10"), std::string::npos) << dump.output;

  struct Case {
    std::string json, out, says;
  };
  for (const Case& c : {
           Case{withState("99"), dir + "/bad.data", "entries[0] value.stateType: 99 is not a StateType (0 None,"},
           Case{withState("-1"), dir + "/bad.data", "entries[0] value.stateType: -1 is not a StateType"},
           Case{withState("4"), dir + "/no/such/s5.data",
                dir + "/no/such/s5.data: the folder " + dir + "/no/such does not exist"},
           Case{withState("4"), dir, dir + ": is a folder; give a file name"},
       }) {
    SCOPED_TRACE(c.json + " > " + c.out);
    auto r = WriteStates(c.json, c.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("skyloft-installer data: " + c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.data"));
  }
  skyloft::testing::RemoveTree(dir);
}

}  // namespace
