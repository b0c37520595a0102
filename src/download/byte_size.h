// A length in bytes as people read it: "54 B", "1.5 MiB".
#pragma once

#include <cstdio>
#include <string>

namespace MyFramework {

inline std::string ByteSize(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (bytes >= 1024 && u < 4) {
    bytes /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return buf;
}

}  // namespace MyFramework
