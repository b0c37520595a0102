// The sample content of the demo, written by the build:
//
//   DIR/server/                         served by the content server
//     assets/package_installer/         Version.json, UpdateContent.txt and
//                                       the installer build of this version
//       dev/                            the same for development builds
//     packages/environmentapks/         one package file per sample package
//   DIR/device/                         the simulated headset at the start
//     device.json                       main app installed, some packages too
//     catalogue.json                    the main app's catalogue
//
// The package files are zip archives in the simulated device's format, with
// an incompressible payload so that a few of them take several seconds to
// download at the demo's transfer rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skyloft::sim::demo {

struct SamplePackage {
  int32_t id;
  std::string name;         // shown in the list
  std::string apkName;      // file name on the server
  std::string packageName;  // Android package id once installed
  size_t payloadBytes;      // size of the padding inside the file
  bool preinstalled;        // on the device before the demo starts
};

// The packages of the sample catalogue, in catalogue order.
const std::vector<SamplePackage>& SamplePackages();

// The package id of the installer builds on the server.
inline constexpr const char* kInstallerPackageId = "com.corvel.skyloft.installer";
// Bytes per second per transfer at which the demo's server sends.
inline constexpr int64_t kDemoTransferRate = 2 * 1024 * 1024;
// The version the demo's --update starts from.
inline constexpr const char* kOlderVersion = "0.9.0";

// Writes the whole folder for an app of version `appVersion` (the version
// the server offers). Files already there are replaced; nothing else in DIR
// is touched. A folder already written for this version by this generator
// (its stamp file says so) is left as it is: returns false then. Throws
// std::runtime_error when a file cannot be written.
bool WriteSampleContent(const std::string& dir, const std::string& appVersion);

// The release notes the server offers (rich text).
std::string SampleReleaseNotes(const std::string& appVersion);

}  // namespace skyloft::sim::demo
