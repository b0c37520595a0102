// Several headsets for the stand-in adb, each in a folder of its own under
// $STAND_IN_ADB_DEVICE/headsets/, with the network commands of adb
// (connect, disconnect, pair, tcpip) and headsets that go away for a while.
//
// headsets/NAME/ holds what the single headset's folder holds (packages,
// files/, fail-install, hang) and:
//   transport        "usb" (default; NAME is its serial) or "wifi" (NAME is
//                    its address HOST:PORT; listed only while connected)
//   state            "device" (default), "unauthorized", "offline"
//   model            the model adb names (default Skyloft_One)
//   wifi-ip          its Wi-Fi address, as `ip addr` shows it; a USB headset
//                    listens on WIFI-IP:5555 once `tcpip 5555` has run
//   pair-address, pair-code   wireless debugging's pairing (adb pair)
//   install-seconds  how long each install takes
//   drop-after-installs N, away-seconds S|forever
//                    after N installs it goes away for S seconds: not
//                    listed, its commands fail, its Wi-Fi connection drops
//   installs.log     each install it took, the file's name a line
// and in $STAND_IN_ADB_DEVICE:
//   connected        the addresses adb is connected to, one a line
//   no-pair          adb has no pair command (as Debian's 29.0.6)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stand_in {

struct ListedHeadset {
  std::string serial;  // as adb devices shows it
  std::string folder;  // its folder
  std::string state;   // device, unauthorized, offline
  std::string model;
  bool wifi = false;
};

// Whether the stand-in holds several headsets (a headsets/ folder).
bool HasSeveral(const std::string& root);
// The headsets adb lists now.
std::vector<ListedHeadset> ListSeveral(const std::string& root);
// The line of `adb devices -l` for one.
std::string DeviceLine(const ListedHeadset& headset, int transport);
// Answers connect, disconnect and pair; none for other commands.
std::optional<int> NetworkCommand(const std::string& root, const std::vector<std::string>& args);
// `tcpip PORT` for the headset in `folder`.
int TcpIp(const std::string& folder, const std::vector<std::string>& args);
// Shell commands only several headsets answer (the Wi-Fi address); none for others.
std::optional<int> HeadsetShell(const std::string& folder, const std::vector<std::string>& words);
// Before an install answers: it takes its time.
void BeforeInstall(const std::string& folder);
// After an install went in: counts it, and the headset may go away.
void AfterInstall(const std::string& folder, const std::string& file);

}  // namespace stand_in
