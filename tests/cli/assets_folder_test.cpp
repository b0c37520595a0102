// An assets folder the app cannot start from is an error before any window
// or frame loop: exit status 1, the folder and what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/file_system.h"
#include "support/command_run.h"
#include "support/engine_test.h"

namespace {

TEST(AssetsFolder, WhatIsMissingIsSaidBeforeAnythingStarts) {
  const std::string dir = skyloft::testing::MakeTempDir("skyloft-assets");
  engine::fs::WriteAllText(dir + "/a-file", "x");
  engine::fs::CreateDirectories(dir + "/empty");
  // The main package alone: the packages it names are missing.
  engine::fs::CreateDirectories(dir + "/main-only/Android");
  std::filesystem::copy_file(SKYLOFT_DEFAULT_ASSETS "/Android/Android", dir + "/main-only/Android/Android");
  engine::fs::CreateDirectories(dir + "/damaged/Android");
  engine::fs::WriteAllText(dir + "/damaged/Android/Android", "not a zip");
  struct Case {
    std::string assets, says;
  } cases[] = {
      {dir + "/missing", "assets folder " + dir + "/missing does not exist"},
      {dir + "/a-file", "assets folder " + dir + "/a-file is not a folder"},
      {dir + "/empty", "assets folder " + dir + "/empty has no main asset package Android/Android"},
      {dir + "/main-only", "assets folder " + dir + "/main-only has no asset package Android/"},
      {dir + "/damaged", "assets folder " + dir + "/damaged: the main asset package Android/Android is damaged"},
  };
  for (const auto& c : cases) {
    auto r = skyloft::testing::RunCommand(skyloft::testing::InstallerCommand() + " run --frames 5 --data '" + dir +
                                          "/data' --server http://127.0.0.1:9 --assets '" + c.assets + "' 2>&1");
    EXPECT_EQ(r.status, 1) << c.assets << "\n" << r.output;
    EXPECT_NE(r.output.find("skyloft-installer run: " + c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("engine:"), std::string::npos) << "started anyway:\n" << r.output;
  }
  skyloft::testing::RemoveTree(dir);
}

}  // namespace
