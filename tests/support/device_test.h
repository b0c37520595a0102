// A clean engine with a simulated device in a temporary folder, set as the
// app's current activity. For tests of the bridge and of everything that
// calls the host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/device/simulated_device.h"
#include "support/engine_test.h"

namespace skyloft::testing {

// Writes a package file as the device reads it: a zip with package.json at
// its root (creating its folder), with `padding` bytes of payload that do not
// compress, so that downloads of it take a while.
void WritePackageFile(const std::string& path, const std::string& packageId,
                      const std::optional<std::string>& versionName = "1.0", size_t padding = 0);

class DeviceTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes device.json (when not empty) and opens the device as the current
  // activity. Without a call, the first use of `device` opens a fresh one.
  std::shared_ptr<sim::SimulatedDevice> OpenDevice(const std::string& deviceJson = "");
  // The lines of host.log so far.
  std::vector<std::string> HostLog() const;
  // host.log lines that start with the operation name.
  std::vector<std::string> HostLogOf(const std::string& operation) const;

  std::string deviceDir;
  std::shared_ptr<sim::SimulatedDevice> device;
};

}  // namespace skyloft::testing
