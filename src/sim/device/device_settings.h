// The simulated device's settings, kept in "device.json" in its folder. Every
// member may be left out and then takes its default:
//
//   "versionName"     text    the app's own version name   (the build's version)
//   "mainApp"         bool    the main app is installed    (true)
//   "storeApp"        bool    the Sidequest store is       (false)
//   "permission"      "granted" | "refused" | "grant-later"   ("granted")
//                     grant-later: not granted until asked, then granted
//   "installSeconds"  number  frame-loop seconds an installation takes  (1)
//   "backSeconds"     number  seconds the user stays in the main app    (3)
//   "installed"       [text]  ids of the installed apps                 ([])
//   "catalogue"       text    file in the folder with the main app's
//                             catalogue; none when left out or missing   (none)
//
// null counts as left out. Anything else that does not fit is an error that
// names the file and the member.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace skyloft::sim {

class DeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PermissionAnswer { Granted, Refused, GrantLater };

const char* PermissionAnswerName(PermissionAnswer answer);

struct DeviceSettings {
  std::optional<std::string> versionName;
  bool mainApp = true;
  bool storeApp = false;
  PermissionAnswer permission = PermissionAnswer::Granted;
  double installSeconds = 1;
  double backSeconds = 3;
  std::vector<std::string> installed;
  std::optional<std::string> catalogue;

  // Reads a device.json document; `fileName` names it in errors. Throws
  // DeviceError.
  static DeviceSettings Parse(const std::string& text, const std::string& fileName);
  // The document of the file's text; throws DeviceError naming the file when
  // it is not JSON or holds a number too large to read.
  static nlohmann::ordered_json ParseDocument(const std::string& text, const std::string& fileName);
  static DeviceSettings FromJson(const nlohmann::ordered_json& doc, const std::string& fileName);

  // The document of a fresh device: every default written out, except the
  // version name (so it follows the build) and the catalogue (none).
  static nlohmann::ordered_json FreshDocument();
};

}  // namespace skyloft::sim
