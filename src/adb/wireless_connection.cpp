#include "adb/wireless_connection.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace skyloft::adb {

namespace {

// The last line adb said that is not blank, leaving out the notes of its
// server starting ("* daemon started successfully").
std::string LastWords(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos && line[0] != '*') last = line;
  }
  return last;
}

bool HasLineStarting(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

WirelessResult Answer(const AdbResult& r, bool ok, const std::string& fallback) {
  WirelessResult w;
  w.ok = ok;
  std::string said = LastWords(r.out);
  if (!ok) {
    // adb connect gives its reason on standard output, the others on
    // standard error.
    const std::string err = LastWords(r.err);
    if (said.empty() || (!r.ok && !err.empty())) said = err;
    if (said.empty()) said = r.problem.empty() ? fallback : r.problem;
  }
  w.message = said.empty() ? fallback : said;
  // adb's own words for a command it does not have.
  w.unsupported = (r.out + r.err).find("unknown command") != std::string::npos;
  return w;
}

}  // namespace

WirelessResult ConnectOverNetwork(const AdbRunner& adb, const std::string& address, double seconds) {
  AdbResult r = adb.Run({"connect", WithDefaultPort(address)}, seconds);
  const bool ok = r.ok && (HasLineStarting(r.out, "connected to ") || HasLineStarting(r.out, "already connected to "));
  return Answer(r, ok, "adb did not say that it connected");
}

WirelessResult DisconnectOverNetwork(const AdbRunner& adb, const std::string& address, double seconds) {
  AdbResult r = adb.Run({"disconnect", WithDefaultPort(address)}, seconds);
  const bool ok = r.ok && HasLineStarting(r.out, "disconnected ");
  return Answer(r, ok, "adb did not say that it disconnected");
}

WirelessResult PairOverNetwork(const AdbRunner& adb, const std::string& address, const std::string& code,
                               double seconds) {
  AdbResult r = adb.Run({"pair", address, code}, seconds);
  const bool ok = r.ok && r.out.find("Successfully paired") != std::string::npos;
  return Answer(r, ok, "adb did not say that it paired");
}

std::optional<std::string> ParseWifiAddress(const std::string& ipOutput) {
  std::istringstream lines(ipOutput);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word, value;
    if (!(words >> word) || word != "inet" || !(words >> value)) continue;
    value = value.substr(0, value.find('/'));
    if (!value.empty() && IsHostAddress(value)) return value;
  }
  return std::nullopt;
}

WirelessResult SwitchToNetwork(const AdbRunner& adb, double seconds, double connectSeconds) {
  WirelessResult w;
  // The address first: once adb restarts on the headset, USB answers
  // nothing for a moment.
  AdbResult ip = adb.Shell({"ip", "-f", "inet", "addr", "show", "wlan0"}, seconds);
  std::optional<std::string> address = ip.ok ? ParseWifiAddress(ip.out) : std::nullopt;
  if (!address) {
    w.message = "the headset " + adb.Serial() +
                " has no Wi-Fi address: turn its Wi-Fi on, join the network this computer is on, and try again" +
                (ip.ok ? "" : " (" + ip.problem + ")");
    return w;
  }
  AdbResult tcp = adb.Run({"tcpip", std::to_string(kDefaultTcpPort)}, seconds);
  if (!tcp.ok) {
    w.message = "the headset " + adb.Serial() + " did not switch to adb over Wi-Fi: " + tcp.problem;
    return w;
  }
  const std::string target = *address + ":" + std::to_string(kDefaultTcpPort);
  AdbRunner any(adb.Program(), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(connectSeconds);
  for (;;) {
    WirelessResult c = ConnectOverNetwork(any, target, seconds);
    if (c.ok) {
      c.message = target;
      return c;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      c.message = "the headset switched to adb over Wi-Fi but " + target + " does not answer: " + c.message;
      return c;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace skyloft::adb
