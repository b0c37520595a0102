// The launcher's --device option, through the installer executable itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/command_run.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

struct RunResult {
  int status;
  std::string output;
};

// Runs a few frames of the installer; the server is a closed port on
// loopback so nothing leaves the machine.
RunResult RunInstaller(const std::string& args) {
  std::string cmd = std::string(SKYLOFT_BUILD_DIR) +
                    "/skyloft-installer run --headless --server http://127.0.0.1:9 --frames 3 " + args + " 2>&1";
  auto run = skyloft::testing::RunCommand(cmd);
  return {run.status, run.output};
}

class DeviceOptionTest : public EngineTest {};

TEST_F(DeviceOptionTest, AFolderThatDoesNotExistBecomesAFreshDevice) {
  const std::string dev = dataDir + "/new/device";
  RunResult r = RunInstaller("--data " + dataDir + "/data --device " + dev);
  ASSERT_EQ(r.status, 0) << r.output;
  auto doc = nlohmann::json::parse(engine::fs::ReadAllText(dev + "/device.json"));
  EXPECT_EQ(doc["mainApp"], true);
  EXPECT_EQ(doc["installed"], nlohmann::json::array());
}

TEST_F(DeviceOptionTest, WithoutTheOptionTheDeviceLivesInTheDataFolder) {
  RunResult r = RunInstaller("--data " + dataDir + "/data");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(engine::fs::FileExists(dataDir + "/data/device/device.json"));
}

TEST_F(DeviceOptionTest, AMalformedDeviceFileStopsTheStartWithItsName) {
  const std::string dev = dataDir + "/device";
  engine::fs::CreateDirectories(dev);
  engine::fs::WriteAllText(dev + "/device.json", R"({"permission": "always"})");
  RunResult r = RunInstaller("--data " + dataDir + "/data --device " + dev);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(dev + "/device.json: \"permission\" must be"), std::string::npos) << r.output;
  EXPECT_EQ(RunInstaller("--data " + dataDir + "/data --device").status, 2);
}

}  // namespace
}  // namespace skyloft::testing
