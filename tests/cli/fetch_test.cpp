// The fetch tool as a person at a terminal meets it: where it saves, what it
// says when it cannot, and a progress line that fits the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/io/file_system.h"
#include "sim/content/content_server.h"
#include "support/command_run.h"
#include "support/engine_test.h"
#include "terminal_run.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = skyloft::testing::MakeTempDir("skyloft-fetch-cli");
    std::filesystem::create_directories(dir + "/served");
    // 2.5 MiB and a little: a length no fraction of the file rounds to.
    std::string bytes(2621440 + 1234, 'x');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    engine::fs::WriteAllText(dir + "/served/env.apk", bytes);
  }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  void Serve(int64_t rate) {
    skyloft::sim::ContentServerOptions options;
    options.root = dir + "/served";
    options.rate = rate;
    server = std::make_unique<skyloft::sim::ContentServer>(options);
    server->Start();
  }
  skyloft::testing::CommandResult Fetch(const std::string& args) {
    return RunCommand(InstallerCommand() + " fetch " + args + " 2>&1");
  }
  std::string dir;
  std::unique_ptr<skyloft::sim::ContentServer> server;
};

TEST_F(FetchTest, SavesIntoAFileOrIntoDevNullAndLeavesNothingBesideIt) {
  Serve(0);
  auto r = Fetch(server->BaseUrl() + "/env.apk '" + dir + "/env.apk'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(engine::fs::FileLength(dir + "/env.apk"), 2621440 + 1234);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"env.apk", "served"}));

  // A leftover of a build that kept a validator beside a device goes first,
  // so that the check below sees what this run does.
  const std::string besideDevNull = "/dev/null.validator";
  if (std::filesystem::is_regular_file(besideDevNull)) std::filesystem::remove(besideDevNull);
  auto devNull = Fetch(server->BaseUrl() + "/env.apk /dev/null");
  EXPECT_EQ(devNull.status, 0) << devNull.output;
  EXPECT_NE(devNull.output.find("100.0%  2.5 MiB / 2.5 MiB"), std::string::npos) << devNull.output;
  EXPECT_NE(devNull.output.find("saved /dev/null (2.5 MiB)"), std::string::npos) << devNull.output;
  EXPECT_FALSE(std::filesystem::exists(besideDevNull));
}

TEST_F(FetchTest, FailuresNameTheProgramTheCommandAndTheAddressOrFile) {
  Serve(0);
  const std::string missingUrl = server->BaseUrl() + "/missing.apk";
  struct Case {
    std::string args, says;
    std::string mustNotExist;
  } cases[] = {
      {missingUrl + " '" + dir + "/missing.apk'",
       "skyloft-installer fetch: " + missingUrl + ": HTTP/1.1 404 Not Found\n", dir + "/missing.apk"},
      // As curl and wget: a folder that is not there is not made.
      {server->BaseUrl() + "/env.apk '" + dir + "/no/such/env.apk'",
       "skyloft-installer fetch: " + dir + "/no/such/env.apk: the folder " + dir + "/no/such does not exist\n",
       dir + "/no"},
      {server->BaseUrl() + "/env.apk '" + dir + "/served'", "skyloft-installer fetch: " + dir + "/served: is a folder",
       ""},
  };
  for (const auto& c : cases) {
    auto r = Fetch(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    if (!c.mustNotExist.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.mustNotExist)) << c.mustNotExist;
    }
  }
}

TEST_F(FetchTest, OnATerminalTheProgressLineFitsItsWidthAndShowsTheServersLength) {
  Serve(1 << 20);  // two and a half seconds: the bar is drawn many times
  for (int columns : {80, 52, 30}) {
    auto r = skyloft::testing::RunOnTerminal({"fetch", server->BaseUrl() + "/env.apk", "/dev/null"}, columns);
    ASSERT_EQ(r.status, 0) << r.screen;
    // Each drawing starts with "\r" and clears the rest of the line.
    std::vector<std::string> drawn;
    for (size_t at = r.screen.find('\r'); at != std::string::npos; at = r.screen.find('\r', at + 1)) {
      size_t end = r.screen.find("\033[K", at);
      if (end == std::string::npos) continue;
      std::string line = r.screen.substr(at + 1, end - at - 1);
      if (line.find('\n') == std::string::npos && !line.empty()) drawn.push_back(line);
    }
    ASSERT_GT(drawn.size(), 5u) << columns << "\n" << r.screen;
    for (const auto& line : drawn) {
      EXPECT_LT(static_cast<int>(line.size()), columns) << columns << ": " << line;
      EXPECT_NE(line.find('%'), std::string::npos) << columns << ": " << line;
      if (columns >= 52) {
        EXPECT_NE(line.find("/ 2.5 MiB"), std::string::npos) << columns << ": " << line;
      }
    }
    if (columns == 80) {
      EXPECT_NE(drawn.back().find("[###"), std::string::npos) << drawn.back();
    }
  }
}

}  // namespace
