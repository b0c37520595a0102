#include "stand_in_headsets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace stand_in {

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path, const std::string& otherwise = "") {
  std::ifstream in(path, std::ios::binary);
  if (!in) return otherwise;
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\r')) t.pop_back();
  return t;
}
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
bool Exists(const std::string& path) { return fs::exists(path); }

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Several adb programs run at once (one per headset): what they change
// together is changed under one lock.
class Locked {
 public:
  explicit Locked(const std::string& root) : fd_(::open((root + "/.lock").c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~Locked() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(ReadText(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteText(path, text);
}

bool Away(const std::string& folder) {
  const std::string until = ReadText(folder + "/away-until");
  if (until.empty()) return false;
  return until == "forever" || Now() < std::stod(until);
}

bool IsWifi(const std::string& folder) { return ReadText(folder + "/transport", "usb") == "wifi"; }

// The address a headset takes connections on; empty when none.
std::string Listening(const std::string& folder) {
  if (IsWifi(folder)) return fs::path(folder).filename().string();
  const std::string port = ReadText(folder + "/tcpip");
  const std::string ip = ReadText(folder + "/wifi-ip");
  if (port.empty() || ip.empty()) return "";
  return ip + ":" + port;
}

std::vector<std::string> Folders(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(root + "/headsets")) {
    if (e.is_directory()) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string FolderListeningOn(const std::string& root, const std::string& address) {
  for (const auto& f : Folders(root)) {
    if (Listening(f) == address) return f;
  }
  return "";
}

std::string WithPort(std::string address) {
  if (address.find(':') == std::string::npos) address += ":5555";
  return address;
}

int Say(const std::string& text, int status = 0) {
  (status == 0 ? std::cout : std::cerr) << text << "\n";
  return status;
}

}  // namespace

bool HasSeveral(const std::string& root) { return fs::is_directory(root + "/headsets"); }

std::vector<ListedHeadset> ListSeveral(const std::string& root) {
  Locked lock(root);
  std::vector<ListedHeadset> out;
  auto listed = [](const std::string& serial, const std::string& folder, bool wifi) {
    ListedHeadset h;
    h.serial = serial;
    h.folder = folder;
    h.state = ReadText(folder + "/state", "device");
    h.model = ReadText(folder + "/model", "Skyloft_One");
    h.wifi = wifi;
    return h;
  };
  for (const auto& f : Folders(root)) {
    if (!IsWifi(f) && !Away(f)) out.push_back(listed(fs::path(f).filename().string(), f, false));
  }
  // A connection to a headset that went away is dropped.
  std::vector<std::string> kept;
  for (const auto& address : Lines(root + "/connected")) {
    const std::string f = FolderListeningOn(root, address);
    if (f.empty() || Away(f)) continue;
    kept.push_back(address);
    out.push_back(listed(address, f, true));
  }
  WriteLines(root + "/connected", kept);
  return out;
}

std::string DeviceLine(const ListedHeadset& h, int transport) {
  const std::string id = " transport_id:" + std::to_string(transport);
  const std::string usb = h.wifi ? "" : " usb:1-" + std::to_string(transport);
  if (h.state == "device") {
    return h.serial + "\tdevice" + usb + " product:skyloft model:" + h.model + " device:skyloft" + id;
  }
  return h.serial + "\t" + h.state + usb + id;
}

std::optional<int> NetworkCommand(const std::string& root, const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  if (cmd == "connect") {
    if (args.size() != 2) return Say("adb: usage: adb connect HOST[:PORT]", 1);
    const std::string address = WithPort(args[1]);
    Locked lock(root);
    auto connected = Lines(root + "/connected");
    if (std::find(connected.begin(), connected.end(), address) != connected.end()) {
      return Say("already connected to " + address);
    }
    const std::string folder = HasSeveral(root) ? FolderListeningOn(root, address) : "";
    if (folder.empty()) return Say("failed to connect to '" + address + "': Connection refused");
    if (Away(folder)) return Say("failed to connect to '" + address + "': No route to host");
    connected.push_back(address);
    WriteLines(root + "/connected", connected);
    return Say("connected to " + address);
  }
  if (cmd == "disconnect") {
    if (args.size() != 2) return Say("adb: usage: adb disconnect HOST[:PORT]", 1);
    const std::string address = WithPort(args[1]);
    Locked lock(root);
    auto connected = Lines(root + "/connected");
    auto at = std::find(connected.begin(), connected.end(), address);
    if (at == connected.end()) return Say("error: no such device '" + address + "'", 1);
    connected.erase(at);
    WriteLines(root + "/connected", connected);
    return Say("disconnected " + address);
  }
  if (cmd == "pair") {
    if (Exists(root + "/no-pair")) return Say("adb: unknown command pair", 1);
    if (args.size() != 3) return Say("adb: usage: adb pair HOST[:PORT] [PAIRING CODE]", 1);
    if (HasSeveral(root)) {
      for (const auto& f : Folders(root)) {
        if (ReadText(f + "/pair-address") != args[1]) continue;
        if (ReadText(f + "/pair-code") != args[2]) {
          std::cout << "Enter pairing code: ";
          return Say("Failed: Wrong password or connection was dropped.", 1);
        }
        return Say("Successfully paired to " + args[1] + " [guid=adb-" + fs::path(f).filename().string() + "]");
      }
    }
    return Say("Failed: Unable to start pairing client.", 1);
  }
  return std::nullopt;
}

int TcpIp(const std::string& folder, const std::vector<std::string>& args) {
  if (args.size() != 2) return Say("adb: usage: adb tcpip PORT", 1);
  WriteText(folder + "/tcpip", args[1]);
  return Say("restarting in TCP mode port: " + args[1]);
}

std::optional<int> HeadsetShell(const std::string& folder, const std::vector<std::string>& w) {
  if (w == std::vector<std::string>{"ip", "-f", "inet", "addr", "show", "wlan0"}) {
    const std::string ip = ReadText(folder + "/wifi-ip");
    std::cout << "30: wlan0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc mq state UP group default qlen 3000\n";
    if (!ip.empty()) {
      std::cout << "    inet " << ip << "/24 brd 127.0.0.255 scope global wlan0\n"
                << "       valid_lft forever preferred_lft forever\n";
    }
    return 0;
  }
  return std::nullopt;
}

void BeforeInstall(const std::string& folder) {
  const std::string seconds = ReadText(folder + "/install-seconds");
  if (!seconds.empty()) std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(seconds)));
}

void AfterInstall(const std::string& folder, const std::string& file) {
  std::ofstream(folder + "/installs.log", std::ios::app) << fs::path(file).filename().string() << "\n";
  const std::string after = ReadText(folder + "/drop-after-installs");
  if (after.empty()) return;
  const int done = std::stoi(ReadText(folder + "/installs-done", "0")) + 1;
  WriteText(folder + "/installs-done", std::to_string(done));
  if (done != std::stoi(after)) return;
  const std::string away = ReadText(folder + "/away-seconds", "forever");
  WriteText(folder + "/away-until", away == "forever" ? away : std::to_string(Now() + std::stod(away)));
}

}  // namespace stand_in
