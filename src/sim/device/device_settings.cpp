#include "sim/device/device_settings.h"

#include <cmath>

namespace skyloft::sim {

// These spellings must match the ones FromJson accepts, since FreshDocument writes them out to be
// read back.
const char* PermissionAnswerName(PermissionAnswer answer) {
  switch (answer) {
    case PermissionAnswer::Granted:
      return "granted";
    case PermissionAnswer::Refused:
      return "refused";
    case PermissionAnswer::GrantLater:
      return "grant-later";
  }
  // The switch covers all three answers, so only a value outside the enum gets here.
  return "granted";
}

namespace {

// A new member needs an entry here, in the error text of FromJson and in its chain of branches.
// With an entry here alone it would be accepted and ignored.
const char* const kMembers[] = {"versionName", "mainApp",  "storeApp",  "permission",
                                "installSeconds", "backSeconds", "installed", "catalogue"};

[[noreturn]] void Fail(const std::string& fileName, const std::string& problem) {
  throw DeviceError(fileName + ": " + problem);
}

std::string Shown(const nlohmann::ordered_json& v) {
  // By default dump throws on invalid UTF-8; replacing the bad bytes keeps the real error message
  // from being lost.
  std::string s = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Lengths count bytes: a text of 61 becomes 57 plus the three dots, 60 in all.
  if (s.size() > 60) s = s.substr(0, 57) + "...";
  return s;
}

// Keeps the name inside the device folder by refusing separators and the two dot names. Only a
// whole ".." is refused; "a..b" passes.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

nlohmann::ordered_json DeviceSettings::ParseDocument(const std::string& text, const std::string& fileName) {
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    Fail(fileName, std::string("not valid JSON (") + e.what() + ")");
  } catch (const nlohmann::json::out_of_range& e) {
    // 1e400: JSON, but no number the settings can hold.
    Fail(fileName, std::string("holds a number too large (") + e.what() + ")");
  }
}

DeviceSettings DeviceSettings::Parse(const std::string& text, const std::string& fileName) {
  return FromJson(ParseDocument(text, fileName), fileName);
}

DeviceSettings DeviceSettings::FromJson(const nlohmann::ordered_json& doc, const std::string& fileName) {
  if (!doc.is_object()) Fail(fileName, "must hold one JSON object, not " + Shown(doc));
  DeviceSettings s;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    const auto& v = it.value();
    bool known = false;
    for (const char* m : kMembers) known = known || key == m;
    // Tested before null is skipped, so an unknown member is an error even when its value is null.
    if (!known) {
      Fail(fileName, "unknown member \"" + key +
                         "\" (known: versionName, mainApp, storeApp, permission, installSeconds, backSeconds, "
                         "installed, catalogue)");
    }
    if (v.is_null()) continue;
    // Each branch calls this before converting the value, so a wrong type gives a DeviceError with
    // the member's name rather than the library's type error.
    auto mustBe = [&](bool ok, const std::string& what) {
      if (!ok) Fail(fileName, "\"" + key + "\" must be " + what + ", not " + Shown(v));
    };
    if (key == "versionName") {
      mustBe(v.is_string(), "a text");
      s.versionName = v.get<std::string>();
    } else if (key == "mainApp" || key == "storeApp") {
      mustBe(v.is_boolean(), "true or false");
      (key == "mainApp" ? s.mainApp : s.storeApp) = v.get<bool>();
    } else if (key == "permission") {
      mustBe(v.is_string(), "\"granted\", \"refused\" or \"grant-later\"");
      const std::string p = v.get<std::string>();
      if (p == "granted") {
        s.permission = PermissionAnswer::Granted;
      } else if (p == "refused") {
        s.permission = PermissionAnswer::Refused;
      } else if (p == "grant-later") {
        s.permission = PermissionAnswer::GrantLater;
      } else {
        mustBe(false, "\"granted\", \"refused\" or \"grant-later\"");
      }
    } else if (key == "installSeconds" || key == "backSeconds") {
      // JSON text cannot spell infinity or NaN, but a document built in code can hold them.
      mustBe(v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0,
             "a number of seconds, 0 or more");
      (key == "installSeconds" ? s.installSeconds : s.backSeconds) = v.get<double>();
    } else if (key == "installed") {
      mustBe(v.is_array(), "a list of package ids");
      for (const auto& id : v) {
        if (!id.is_string()) Fail(fileName, "\"installed\" must hold only texts, not " + Shown(id));
        s.installed.push_back(id.get<std::string>());
      }
    } else if (key == "catalogue") {
      mustBe(v.is_string() && IsPlainFileName(v.get<std::string>()), "the name of a file in the device folder");
      s.catalogue = v.get<std::string>();
    }
  }
  return s;
}

nlohmann::ordered_json DeviceSettings::FreshDocument() {
  DeviceSettings d;
  nlohmann::ordered_json doc;
  doc["mainApp"] = d.mainApp;
  doc["storeApp"] = d.storeApp;
  doc["permission"] = PermissionAnswerName(d.permission);
  // The cast writes 1 instead of 1.0. It fits only whole-number defaults: 1.5 would also be
  // written as 1.
  doc["installSeconds"] = static_cast<int>(d.installSeconds);
  doc["backSeconds"] = static_cast<int>(d.backSeconds);
  doc["installed"] = nlohmann::ordered_json::array();
  return doc;
}

}  // namespace skyloft::sim
