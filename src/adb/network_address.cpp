#include "adb/network_address.h"

namespace skyloft::adb {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '-' || c == '_';
}

struct SplitAddress {
  std::string host;
  std::string port;  // empty when none
  bool ok = false;
};

SplitAddress Split(const std::string& a) {
  SplitAddress s;
  if (!a.empty() && a[0] == '[') {
    const size_t close = a.find(']');
    if (close == std::string::npos || close == 1) return s;
    s.host = a.substr(0, close + 1);
    for (char c : s.host.substr(1, s.host.size() - 2)) {
      if (!(IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.')) return s;
    }
    if (close + 1 == a.size()) {
      s.ok = true;
      return s;
    }
    if (a[close + 1] != ':') return s;
    s.port = a.substr(close + 2);
  } else {
    const size_t colon = a.rfind(':');
    s.host = a.substr(0, colon);
    if (colon != std::string::npos) s.port = a.substr(colon + 1);
    if (s.host.empty() || s.host[0] == '-' || s.host[0] == '.') return s;
    for (char c : s.host) {
      if (!IsHostChar(c)) return s;
    }
    if (colon != std::string::npos && s.port.empty()) return s;
  }
  if (!s.port.empty()) {
    if (s.port.size() > 5) return s;
    for (char c : s.port) {
      if (!IsDigit(c)) return s;
    }
    const int port = std::stoi(s.port);
    if (port < 1 || port > 65535) return s;
  }
  s.ok = true;
  return s;
}

}  // namespace

bool IsNetworkSerial(const std::string& serial) {
  const SplitAddress s = Split(serial);
  return s.ok && !s.port.empty();
}

std::string NetworkAddressProblem(const std::string& address) {
  if (address.empty()) return "an address is needed (HOST:PORT, as the headset shows it)";
  if (!Split(address).ok) {
    return "\"" + address + "\" is not an address HOST:PORT (a host name or IP address, and a port 1-65535)";
  }
  return "";
}

std::string WithDefaultPort(const std::string& address) {
  const SplitAddress s = Split(address);
  if (s.ok && s.port.empty()) return address + ":" + std::to_string(kDefaultTcpPort);
  return address;
}

bool IsHostAddress(const std::string& host) {
  const SplitAddress s = Split(host);
  return s.ok && s.port.empty();
}

}  // namespace skyloft::adb
