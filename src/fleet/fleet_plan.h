// What one headset of a fleet gets: the type-0 packages of its catalogue
// that are not installed on it, as the installer's list decides it (kind 1
// replaces kind 0 when it has records; the first record of an id wins; a
// package is installed when its package id, which holds "com.environment",
// is on the headset), narrowed to some ids where asked.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skyloft::fleet {

struct FleetPackage {
  int32_t id = 0;
  std::string name;
  std::string apkName;      // the file's name, in the cache too
  std::string packageName;  // the Android package id once installed
  std::string url;          // where the file is downloaded from
  // Why the package cannot be downloaded at all (a file name that is not a
  // plain package file name); empty when it can.
  std::string refusal;

  // The name a person reads: the catalogue's name, else the file's.
  std::string Shown() const { return name.empty() ? apkName : name; }
};

struct HeadsetPlan {
  std::vector<FleetPackage> toInstall;  // in the catalogue's order
  std::vector<FleetPackage> there;      // already on the headset
  // The catalogue could not be read, or has no packages; empty when fine.
  std::string catalogueProblem;
};

// `catalogue`: the catalogue's text, none when the headset has none;
// `installedIds`: every package id on the headset; `packageFolder`: the
// server's package folder, ending in "/".
HeadsetPlan PlanHeadset(const std::optional<std::string>& catalogue, const std::vector<std::string>& installedIds,
                        const std::set<int32_t>& only, const std::string& packageFolder);

}  // namespace skyloft::fleet
