#include "installer/package_address.h"

#include <cctype>

namespace skyloft {

std::string UrlPathSegment(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string PackageAddress(const std::string& packageFolderUrl, const InfoForInstaller& info) {
  if (info.type != 0) return info.url.value_or("");
  return packageFolderUrl + UrlPathSegment(info.apkName.value_or(""));
}

}  // namespace skyloft
