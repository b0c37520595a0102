/*
 * Gives tests a simulated device in a folder below the test's data folder. OpenDevice opens it and
 * makes it the current activity, while HostLog and HostLogOf read host.log back from the same
 * folder. WritePackageFile builds zip packages on its own, without a device.
 */
#include "support/command_run.h"
#include "support/device_test.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"
#include "host/host_message_routes.h"

namespace skyloft::testing {

void WritePackageFile(const std::string& path, const std::string& packageId,
                      const std::optional<std::string>& versionName, size_t padding) {
  nlohmann::ordered_json manifest;
  manifest["package"] = packageId;
  if (versionName) manifest["versionName"] = *versionName;
  engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
  engine::ZipWriter zip(path);
  zip.Add("package.json", manifest.dump());
  zip.Add("classes.dex", std::string(64, 'x'));
  if (padding) {
    std::vector<uint8_t> payload(padding);
    // The seed must not be zero, since xorshift would then yield nothing but zeros. Being fixed,
    // it gives the same bytes on each run.
    uint32_t x = 2463534242u;  // xorshift: bytes that do not compress
    for (auto& b : payload) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<uint8_t>(x);
    }
    zip.Add("payload.bin", payload);
  }
  zip.Close();
}

void DeviceTest::SetUp() {
  EngineTest::SetUp();
  HostMessageRoutes::ClearForTests();
  deviceDir = dataDir + "/device";
}

void DeviceTest::TearDown() {
  // The activity is unset and the device released before the base class deletes the folder that
  // holds the device's files.
  engine::android::Player::SetCurrentActivity(nullptr);
  HostMessageRoutes::ClearForTests();
  device.reset();
  EngineTest::TearDown();
}

std::shared_ptr<sim::SimulatedDevice> DeviceTest::OpenDevice(const std::string& deviceJson) {
  if (!deviceJson.empty()) {
    engine::fs::CreateDirectories(deviceDir);
    engine::fs::WriteAllText(deviceDir + "/device.json", deviceJson);
  }
  device = sim::SimulatedDevice::Open(deviceDir);
  engine::android::Player::SetCurrentActivity(device);
  return device;
}

std::vector<std::string> DeviceTest::HostLog() const {
  return skyloft::testing::ReadLines(deviceDir + "/host.log");
}

std::vector<std::string> DeviceTest::HostLogOf(const std::string& operation) const {
  std::vector<std::string> out;
  for (auto& l : HostLog()) {
    // The added space keeps an operation from matching a longer name: open matches "open x" but
    // not "openAll x".
    if (l == operation || l.rfind(operation + " ", 0) == 0) out.push_back(l);
  }
  return out;
}

}  // namespace skyloft::testing
