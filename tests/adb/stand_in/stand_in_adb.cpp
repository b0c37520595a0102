// A stand-in for adb, for the tests: it answers the commands the headset host
// sends from a simulated headset in the folder $STAND_IN_ADB_DEVICE and
// records every call.
//
//   state          "device" (default), "none", "several", "unauthorized"
//   packages       installed packages, one a line: "ID" or "ID VERSIONNAME"
//   files/PATH     the headset's files, for exec-out cat
//   fail-install   when present, installs fail with its text as the reason
//   hang           "install" or "all": those commands never answer
//   misbehave      "endless-list" or "endless-catalogue": pm list packages or
//                  the catalogue's exec-out cat prints without end;
//                  "garbage-devices": adb devices lists a headset whose words
//                  hold terminal control codes
//   calls.log      every call, its arguments as a JSON array a line
//   shell.log      every line the headset's shell would read
//   injected.log   lines that held a shell sign (a test wants none)
//
// With a folder headsets/ it holds several headsets instead, each with its
// own state (stand_in_headsets.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/device/package_file.h"
#include "stand_in_headsets.h"

namespace {

// The stand-in's folder (its logs) and the folder of the headset a command
// is for (the same one when there is a single headset).
std::string root;
// Set once by main from the environment before any helper runs; Read, Has and Append build their
// paths from it.
std::string dir;

std::string Read(const std::string& name, const std::string& otherwise = "") {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  if (!in) return otherwise;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
bool Has(const std::string& name) { return std::ifstream(dir + "/" + name).good(); }
void Append(const std::string& name, const std::string& line) {
  std::ofstream(root + "/" + name, std::ios::app) << line << "\n";
}
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Blank lines are skipped and words after the second are ignored. A line holding only an ID gives
// an empty version, which is how "no version known" is carried through this program.
std::vector<std::pair<std::string, std::string>> Packages() {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(Read("packages"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string id, version;
    if (words >> id) {
      words >> version;
      out.emplace_back(id, version);
    }
  }
  return out;
}

// Returns at once unless the "hang" file names this command or "all". Otherwise the process stays
// until it is killed; the loop is needed because pause returns after a handled signal.
void Hang(const std::string& what) {
  std::string h = Trim(Read("hang"));
  if (h == "all" || h == what) {
    for (;;) pause();
  }
}

// The one misbehaviour the headset shows, when it shows one.
bool Misbehaves(const std::string& what) { return Trim(Read("misbehave")) == what; }

// Prints `line` until the reader goes (adb is then killed, or its pipe
// closes and the write fails).
int Endless(const std::string& line) {
  std::string block;
  while (block.size() < 64 * 1024) block += line;
  while (std::fwrite(block.data(), 1, block.size(), stdout) == block.size()) {
  }
  return 1;
}

// Returns the exit status so that callers can report and leave in one statement. The message goes
// to stderr, apart from the answers on stdout.
int Fail(const std::string& message) {
  std::cerr << message << "\n";
  return 1;
}

int Shell(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
  Append("shell.log", line);
  if (line.find_first_of(";|&$`<>()'\"\\*?!{}[]#~\n") != std::string::npos) Append("injected.log", line);
  // The headset's shell splits the line at blanks.
  std::istringstream split(line);
  std::vector<std::string> w;
  for (std::string x; split >> x;) w.push_back(x);
  if (auto answered = stand_in::HeadsetShell(dir, w)) return *answered;
  auto packages = Packages();
  auto find = [&](const std::string& id) {
    for (auto& p : packages) {
      if (p.first == id) return &p;
    }
    return static_cast<std::pair<std::string, std::string>*>(nullptr);
  };
  if (w.size() == 3 && w[0] == "pm" && w[1] == "list" && w[2] == "packages") {
    if (Misbehaves("endless-list")) return Endless("package:com.environment.again\n");
    for (auto& p : packages) std::cout << "package:" << p.first << "\n";
    return 0;
  }
  if (w.size() == 3 && w[0] == "pm" && w[1] == "path") {
    if (!find(w[2])) return 1;
    std::cout << "package:/data/app/" << w[2] << "/base.apk\n";
    return 0;
  }
  if (w.size() == 3 && w[0] == "dumpsys" && w[1] == "package") {
    auto* p = find(w[2]);
    if (!p) {
      std::cout << "Dexopt state:\n";
      return 0;
    }
    std::cout << "Packages:\n  Package [" << p->first << "] (1a2b3c):\n    versionCode=1 minSdk=29 targetSdk=32\n";
    if (!p->second.empty()) std::cout << "    versionName=" << p->second << "\n";
    return 0;
  }
  if (w.size() >= 2 && w[0] == "monkey") {
    std::string id = w.size() > 2 ? w[2] : "";
    if (!find(id)) {
      std::cout << "  bash arg: -p\n** No activities found to run, monkey aborted.\n";
      return 0;
    }
    std::cout << "  bash arg: -p\nEvents injected: 1\n";
    return 0;
  }
  if (w.size() == 4 && w[0] == "am" && w[1] == "start" && w[2] == "-a") {
    std::cout << "Starting: Intent { act=" << w[3] << " }\n";
    return 0;
  }
  std::cerr << "/system/bin/sh: " << (w.empty() ? "" : w[0]) << ": inaccessible or not found\n";
  return 127;
}

int Install(const std::string& file) {
  Hang("install");
  stand_in::BeforeInstall(dir);
  std::cout << "Performing Streamed Install\n";
  if (Has("fail-install")) {
    return Fail("adb: failed to install " + file + ": " + Trim(Read("fail-install")));
  }
  auto package = skyloft::sim::ReadPackageFile(file);
  if (!package) return Fail("adb: failed to install " + file + ": Failure [INSTALL_PARSE_FAILED_NOT_APK: " + package.problem + "]");
  auto packages = Packages();
  std::string text;
  for (auto& p : packages) {
    if (p.first != package.manifest->packageId) text += p.first + (p.second.empty() ? "" : " " + p.second) + "\n";
  }
  text += package.manifest->packageId + " " + package.manifest->versionName.value_or("") + "\n";
  std::ofstream(dir + "/packages", std::ios::trunc) << text;
  stand_in::AfterInstall(dir, file);
  std::cout << "Success\n";
  return 0;
}

// Lists the headsets or picks the one a command is for (its folder becomes
// `dir`); an exit status when the command is answered here, else -1.
int ChooseOfSeveral(const std::string& cmd, const std::string& serial) {
  auto listed = stand_in::ListSeveral(root);
  if (cmd == "devices") {
    std::cout << "List of devices attached\n";
    int transport = 1;
    for (const auto& h : listed) std::cout << stand_in::DeviceLine(h, transport++) << "\n";
    std::cout << "\n";
    return 0;
  }
  const stand_in::ListedHeadset* chosen = nullptr;
  if (serial.empty()) {
    if (listed.empty()) return Fail("adb: no devices/emulators found");
    if (listed.size() > 1) return Fail("adb: more than one device/emulator");
    chosen = &listed.front();
  } else {
    for (const auto& h : listed) {
      if (h.serial == serial) chosen = &h;
    }
    if (!chosen) return Fail("adb: device '" + serial + "' not found");
  }
  dir = chosen->folder;
  Hang("all");
  if (chosen->state == "unauthorized") return Fail("adb: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set");
  if (chosen->state != "device") return Fail("adb: device offline");
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* d = std::getenv("STAND_IN_ADB_DEVICE");
  if (!d) return Fail("stand-in adb: STAND_IN_ADB_DEVICE is not set");
  root = dir = d;
  std::vector<std::string> args(argv + 1, argv + argc);
  Append("calls.log", nlohmann::json(args).dump());

  std::string state = Trim(Read("state", "device"));
  std::vector<std::string> serials{"SKY0001"};
  if (state == "several") serials.push_back("SKY0002");
  if (state == "none") serials.clear();

  std::string serial;
  if (args.size() >= 2 && args[0] == "-s") {
    serial = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Fail("adb: usage: no command");
  const std::string cmd = args[0];
  if (cmd == "kill-server" || cmd == "start-server") return 0;
  if (auto answered = stand_in::NetworkCommand(root, args)) return *answered;
  if (stand_in::HasSeveral(root)) {
    if (int status = ChooseOfSeveral(cmd, serial); status >= 0) return status;
  } else {
    if (cmd == "devices") {
      std::cout << "List of devices attached\n";
      if (Misbehaves("garbage-devices")) {
        // A title change, a screen clear and a bell; a carriage return that
        // would overwrite the line.
        std::cout << "SKY\x1b]0;owned\x07\tdevice\x1b[2J usb:1-1 model:Sky\rEvil transport_id:1\n\n";
        return 0;
      }
      for (auto& s : serials) {
        if (state == "unauthorized") {
          std::cout << s << "\tunauthorized usb:1-1 transport_id:1\n";
        } else {
          std::cout << s << "\tdevice usb:1-1 product:skyloft model:Skyloft_One device:skyloft transport_id:1\n";
        }
      }
      std::cout << "\n";
      return 0;
    }
    Hang("all");
    if (serials.empty()) return Fail("adb: no devices/emulators found");
    if (serial.empty() && serials.size() > 1) return Fail("adb: more than one device/emulator");
    if (!serial.empty() && std::find(serials.begin(), serials.end(), serial) == serials.end()) {
      return Fail("adb: device '" + serial + "' not found");
    }
    if (state == "unauthorized") return Fail("adb: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set");
  }
  if (cmd == "tcpip") return stand_in::TcpIp(dir, args);
  if (cmd == "shell") return Shell(std::vector<std::string>(args.begin() + 1, args.end()));
  if (cmd == "exec-out") {
    std::vector<std::string> words(args.begin() + 1, args.end());
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
    Append("shell.log", line);
    if (line.find_first_of(";|&$`<>()'\"\\*?!{}[]#~\n") != std::string::npos) Append("injected.log", line);
    if (words.size() == 2 && words[0] == "cat") {
      if (Misbehaves("endless-catalogue")) return Endless("{\"installDic\":");
      std::ifstream in(dir + "/files" + words[1], std::ios::binary);
      if (!in) return Fail("cat: " + words[1] + ": No such file or directory");
      std::cout << in.rdbuf();
      return 0;
    }
    return Fail("exec-out: not understood");
  }
  if (cmd == "install") {
    if (args.size() != 3 || args[1] != "-r") return Fail("adb: install: give -r FILE");
    return Install(args[2]);
  }
  return Fail("adb: unknown command " + cmd);
}
