#include "adb/connected_headsets.h"

#include <sstream>

#include "adb/adb_runner.h"
#include "adb/wireless_connection.h"
#include "engine/io/escaped_text.h"
#include "engine/process/child_process.h"

namespace skyloft::adb {

namespace {

std::string Serials(const std::vector<ConnectedHeadset>& headsets) {
  std::string out;
  for (const auto& h : headsets) out += (out.empty() ? "" : ", ") + engine::EscapeControls(h.serial);
  return out;
}

}  // namespace

std::string ConnectionOf(const std::string& serial) {
  // Wireless debugging names a paired headset by its service.
  if (IsNetworkSerial(serial) || serial.find("._adb-tls-connect.") != std::string::npos) return "Wi-Fi";
  if (serial.rfind("emulator-", 0) == 0) return "emulator";
  return "USB";
}

std::vector<ConnectedHeadset> ParseDeviceList(const std::string& text) {
  std::vector<ConnectedHeadset> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The heading, the server's start-up notes ("* daemon started ...") and
    // blank lines carry no headset.
    if (line.empty() || line[0] == '*' || line.rfind("List of devices", 0) == 0) continue;
    std::istringstream words(line);
    ConnectedHeadset h;
    if (!(words >> h.serial >> h.state)) continue;
    std::string word;
    while (words >> word) {
      if (word.rfind("model:", 0) == 0) h.model = word.substr(6);
    }
    h.connection = ConnectionOf(h.serial);
    out.push_back(std::move(h));
  }
  return out;
}

std::string LocateAdb(const std::string& program) {
  if (auto path = engine::process::FindProgram(program)) return *path;
  if (program != "adb") {
    throw HeadsetError("the adb program \"" + program + "\" cannot be found or run");
  }
  throw HeadsetError(
      "adb is not installed on this computer; install Debian's package \"adb\" (sudo apt-get install adb) "
      "and try again");
}

std::vector<ConnectedHeadset> ListHeadsets(const std::string& adbPath, double seconds) {
  // With an empty serial the runner adds no "-s", as the list is asked for before a headset is
  // chosen.
  AdbRunner runner(adbPath, "");
  AdbResult r = runner.Run({"devices", "-l"}, seconds);
  if (!r.ok) throw HeadsetError("cannot ask adb for the connected headsets: " + r.problem);
  return ParseDeviceList(r.out);
}

ConnectedHeadset ChooseHeadset(const std::vector<ConnectedHeadset>& headsets, const std::string& serial) {
  if (headsets.empty()) {
    throw HeadsetError(
        "no headset is connected: plug it in with USB debugging on, accept this computer on the headset, and "
        "check with \"adb devices\"");
  }
  const ConnectedHeadset* chosen = nullptr;
  if (serial.empty()) {
    if (headsets.size() > 1) {
      throw HeadsetError("several headsets are connected (" + Serials(headsets) +
                         "); choose one with --serial SERIAL");
    }
    chosen = &headsets.front();
  } else {
    for (const auto& h : headsets) {
      if (h.serial == serial) chosen = &h;
    }
    if (!chosen) {
      throw HeadsetError("no headset with the serial " + engine::EscapeControls(serial) + " is connected (connected: " +
                         Serials(headsets) + ")");
    }
  }
  if (chosen->state == "unauthorized") {
    throw HeadsetError("the headset " + engine::EscapeControls(chosen->serial) +
                       " has not accepted this computer: put it on, allow USB debugging for this computer, and "
                       "try again");
  }
  if (chosen->state != "device") {
    throw HeadsetError("the headset " + engine::EscapeControls(chosen->serial) + " is not ready (adb says \"" +
                       engine::EscapeControls(chosen->state) +
                       "\"); reconnect it and try again");
  }
  return *chosen;
}

}  // namespace skyloft::adb
