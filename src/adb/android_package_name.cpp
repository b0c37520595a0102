/*
 * Checks names and paths character by character against short lists of allowed ASCII characters,
 * without depending on the locale.
 */
#include "adb/android_package_name.h"

namespace skyloft::adb {

namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsPlainAndroidName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  int parts = 0;
  size_t start = 0;
  // The "<=" lets a trailing dot be caught: for "a." the second round starts at 2, the size, finds
  // an empty part and fails. "a.b" gives two parts and passes; "a" gives one and does not.
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    std::string_view part = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || !IsLetter(part[0])) return false;
    for (char c : part) {
      if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts >= 2;
}

bool IsPlainDevicePath(std::string_view path) {
  if (path.size() < 2 || path[0] != '/' || path.find("..") != std::string_view::npos) return false;
  for (char c : path) {
    if (!IsLetter(c) && !IsDigit(c) && c != '/' && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace skyloft::adb
