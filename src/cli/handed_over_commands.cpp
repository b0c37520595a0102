#include "cli/handed_over_commands.h"

#include "cli/launch_options.h"

#include <climits>
#include <cstdlib>
#include <sstream>

#include "adb/network_address.h"

namespace skyloft::cli {

CommandSpec RunSpec() {
  CommandSpec spec{.name = "run",
                   .summary = "start the installer and run it until it quits (or for N frames, or to the end of a "
                              "script)"};
  spec.options = LaunchOptionSpecs();
  spec.options.push_back({.name = "script",
                          .kind = ValueKind::File,
                          .valueName = "FILE",
                          .help = "play one action a line (tap NAME, tap-row LIST INDEX NAME, scroll, wait, "
                                  "wait-until, wait-for, back, pause-app, resume-app, screenshot FILE.png, quit: the "
                                  "quit button's quit, close: ended as the system closes an app). "
                                  "Headless the run ends with the script; in a window the window stays until it "
                                  "is closed. Every line that cannot be read is reported before the run starts "
                                  "(status 1)."});
  spec.options.push_back({.name = "screenshot",
                          .kind = ValueKind::File,
                          .valueName = "FILE.png",
                          .help = "save the last frame when the run ends"});
  for (auto& o : AdbOptionSpecs()) spec.options.push_back(std::move(o));
  spec.description = "Each option stands in for what the headset gives an app.";
  return spec;
}

CommandSpec DemoSpec() {
  CommandSpec spec{
      .name = "demo",
      .summary = "the installer on its sample content and a simulated headset (--update: start from an older "
                 "version)",
      .description = "Headless, the demo plays its script (dismiss the guidance, download all, pause and continue "
                     "one, wait for the installs) and quits. In a window it plays the same script, then leaves the "
                     "window to you until you close it."};
  spec.options = {
      {.name = "update",
       .help = "start the headset at an older app version: the update panel, its notes, the download and the "
               "self-install come first, then the app starts again at its new version"},
      {.name = "headless", .help = "no window even where a display exists"},
      {.name = "shots",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "save the screenshots into DIR (default: a new folder in the temporary folder, named at the end)"},
      {.name = "work",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "keep the demo's data, headset and scripts in DIR and leave them there (default: a new temporary "
               "folder, removed at the end but for the screenshots)"},
      {.name = "content",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "the sample content to serve (default: what was installed with the program)"},
  };
  return spec;
}

CommandSpec DemoContentSpec() {
  return {.name = "demo-content",
          .summary = "write the demo's sample content (the build does this)",
          .options = {{.name = "out",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "the folder to write into; content already written there for this "
                               "version is left as it is"}},
          .buildStep = true};
}

CommandSpec PackAssetsSpec() {
  return {.name = "pack-assets",
          .summary = "pack the asset source folders into package files and resources (a build step)",
          .options = {{.name = "source",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "the asset sources: one folder per package, Resources/ copied as it is"},
                      {.name = "generated",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "files made from the sources (PNG drawn from SVG), packed in their place"},
                      {.name = "out",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "where the packages (Android/) and resources (Resources/) go"}},
          .buildStep = true};
}

CommandSpec DevicesSpec() {
  CommandSpec spec{.name = "devices",
                   .summary = "list the headsets connected over adb (USB or Wi-Fi): serial, model, connection, state, "
                              "whether the main app is installed, the installer's version on it; or connect one over "
                              "Wi-Fi"};
  spec.forms = {{}, {{.name = "CODE", .help = "with --pair: the pairing code the headset shows", .withOption = "pair"}}};
  spec.options = AdbOptionSpecs({"main-app", "installer-app", "adb-program"});
  for (auto& o : spec.options) o.section.clear();
  spec.options[0].help = "the main app's id to look for (default com.corvel.skyloft)";
  spec.options[1].help = "the installer's own id, whose version is shown (default com.corvel.skyloft.installer)";
  auto address = [](const std::string& name, const std::string& help) {
    OptionSpec o{.name = name, .kind = ValueKind::Text, .valueName = "HOST:PORT", .help = help,
                 .section = "headsets over Wi-Fi (one at a time, instead of the list)", .inConfigFile = false};
    o.check = [name](const std::string& v) {
      if (std::string problem = adb::NetworkAddressProblem(v); !problem.empty()) throw UsageError("--" + name + ": " + problem);
    };
    return o;
  };
  spec.options.push_back(address("connect", "connect to a headset whose adb listens on the network (the port defaults "
                                            "to 5555)"));
  spec.options.push_back(address("disconnect", "end that connection"));
  spec.options.push_back(address("pair", "pair with wireless debugging (Android 11 and later) at the address of its "
                                         "pairing screen, with its CODE; needs an adb that has \"pair\" (Debian's "
                                         "adb 29 has not: use --tcpip)"));
  spec.options.back().excludes = {"connect", "disconnect", "tcpip"};
  OptionSpec tcpip{.name = "tcpip", .kind = ValueKind::Text, .valueName = "SERIAL",
                   .help = "switch a headset on USB to adb over Wi-Fi (port 5555), read its Wi-Fi address and connect "
                           "to it",
                   .section = "headsets over Wi-Fi (one at a time, instead of the list)", .inConfigFile = false};
  tcpip.check = [](const std::string& v) {
    if (v.empty() || v[0] == '-') throw UsageError("--tcpip needs a headset's serial, not \"" + v + "\"");
  };
  spec.options.push_back(tcpip);
  return spec;
}

std::set<int32_t> ParseCatalogueIds(const std::string& text) {
  std::set<int32_t> ids;
  std::istringstream words(text);
  for (std::string id; std::getline(words, id, ',');) {
    char* end = nullptr;
    long long n = std::strtoll(id.c_str(), &end, 10);
    if (id.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX) {
      throw UsageError("--only needs catalogue ids separated by commas (like 12,15), not \"" + id + "\"");
    }
    ids.insert(static_cast<int32_t>(n));
  }
  return ids;
}

CommandSpec FleetSpec() {
  CommandSpec spec{
      .name = "fleet",
      .summary = "bring every connected headset (or the ones named) up to its catalogue: each package downloaded "
                 "once, installed on all headsets at once",
      .description =
          "What each headset gets: the packages of its catalogue (read from the headset as run --adb reads it, or "
          "--catalogue FILE for all) that are not installed on it. Each file is downloaded once for all headsets "
          "into the cache, with the resumable, checked download of the app; a cached file is used once the server "
          "confirms it is the same. Installs run on all headsets at once, one at a time on each.\n\n"
          "On a terminal a table shows each headset's progress, redrawn in place; elsewhere one line per event. "
          "At the end a summary per headset; each run also writes a log file with times to DATA/fleet/.\n\n"
          "A headset that drops is tried again (over Wi-Fi connected again) for 30 seconds (--reconnect-seconds); "
          "after that its remaining packages fail with \"the headset is gone\". Headsets that are unauthorized or "
          "offline count as not done.\n\n"
          "Ctrl-C stops the downloads at once and lets the installs under way finish; a second Ctrl-C ends them "
          "too (status 130). Running the same command again goes on where it stopped: installed packages are "
          "skipped, cached files reused, nothing downloaded twice.",
      .exitStatuses = {{0, "every package reached every headset"}, {1, "some package did not reach some headset"}}};
  for (auto& o : LaunchOptionSpecs()) {
    if (o.name == "data" || o.name == "server" || o.name == "timeout") spec.options.push_back(std::move(o));
  }
  for (auto& o : AdbOptionSpecs({"adb-program", "main-app", "catalogue", "install-timeout"})) {
    if (o.name == "catalogue") o.help = "one catalogue for all headsets instead of each headset's own";
    o.section = "the headsets over adb";
    spec.options.push_back(std::move(o));
  }
  const std::string section = "the fleet";
  OptionSpec serial{.name = "serial", .kind = ValueKind::Text, .valueName = "S",
                    .help = "a headset to serve; again for each (default: every headset adb lists). A HOST:PORT is "
                            "connected over Wi-Fi first",
                    .section = section, .repeatable = true};
  serial.check = [](const std::string& v) {
    if (v.empty() || v[0] == '-' || v.find(',') != std::string::npos) {
      throw UsageError("--serial needs a headset's serial, not \"" + v + "\"");
    }
  };
  spec.options.push_back(serial);
  OptionSpec only{.name = "only", .kind = ValueKind::Text, .valueName = "ID,...",
                  .help = "only these catalogue ids", .section = section};
  only.check = [](const std::string& v) { ParseCatalogueIds(v); };
  spec.options.push_back(only);
  spec.options.push_back({.name = "cache", .kind = ValueKind::Folder, .valueName = "DIR",
                          .help = "where package files are kept between runs (default "
                                  "$XDG_CACHE_HOME/skyloft-installer/packages)",
                          .section = section});
  OptionSpec jobs{.name = "jobs", .kind = ValueKind::Number, .valueName = "N",
                  .help = "downloads at a time (default 2)", .section = section};
  jobs.check = [](const std::string& v) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n < 1 || n > 64) {
      throw UsageError("--jobs needs a number from 1 to 64, not \"" + v + "\"");
    }
  };
  spec.options.push_back(jobs);
  spec.options.push_back({.name = "offline", .help = "use the complete files of the cache; ask the server nothing",
                          .section = section});
  OptionSpec reconnect{.name = "reconnect-seconds", .kind = ValueKind::Number, .valueName = "SECONDS",
                       .help = "how long a headset that dropped is tried again (default 30)", .section = section};
  reconnect.check = [](const std::string& v) {
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !(n >= 0) || n > 3600) {
      throw UsageError("--reconnect-seconds needs a number of seconds from 0 to 3600, not \"" + v + "\"");
    }
  };
  spec.options.push_back(reconnect);
  return spec;
}

}  // namespace skyloft::cli
