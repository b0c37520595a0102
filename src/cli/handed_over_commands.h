// The commands that run in a program of their own, and the programs:
//   skyloft-installer-window  `run`, `demo`, and the build's steps
//                             `demo-content` and `pack-assets`: the app, its
//                             window and the libraries they load;
//   skyloft-installer-adb     `devices` and `fleet`: the headsets over adb
//                             (GLib's GIO).
// The terminal program, skyloft-installer, which people type and which runs
// serve, fetch, data and the like with none of those libraries, knows their
// descriptions (for its help, man pages, completion and config file) and
// hands each of them over to its program (hand_over.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "cli/command.h"

namespace skyloft::cli {

CommandSpec RunSpec();
CommandSpec DemoSpec();
CommandSpec DemoContentSpec();
CommandSpec PackAssetsSpec();
CommandSpec DevicesSpec();
CommandSpec FleetSpec();

// The catalogue ids of fleet's --only, separated by commas; throws
// UsageError for anything else.
std::set<int32_t> ParseCatalogueIds(const std::string& text);

inline constexpr const char* kWindowProgram = "skyloft-installer-window";
inline constexpr const char* kAdbProgram = "skyloft-installer-adb";

}  // namespace skyloft::cli
