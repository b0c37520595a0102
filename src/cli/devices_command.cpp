// `devices`: the headsets connected over adb, one line each: serial, model,
// how it is connected, whether the main app is installed, and the
// installer's version on it. With --connect, --disconnect, --pair or --tcpip
// it makes or ends a connection over Wi-Fi instead.
#include <cstdio>
#include <future>

#include "adb/adb_runner.h"
#include "adb/connected_headsets.h"
#include "adb/headset_snapshot.h"
#include "adb/wireless_connection.h"
#include "cli/command.h"
#include "cli/handed_over_commands.h"
#include "cli/headset_settings.h"
#include "cli/launch_options.h"
#include "engine/io/escaped_text.h"

namespace skyloft::cli {

namespace {

struct HeadsetLine {
  adb::ConnectedHeadset headset;
  std::string mainApp = "-";
  std::string installer = "-";
  // Why an answer is unknown, one line each.
  std::vector<std::string> problems;
};

std::vector<HeadsetLine> Describe(const std::string& adbPath, const adb::AdbSettings& settings) {
  std::vector<HeadsetLine> lines;
  for (auto& h : adb::ListHeadsets(adbPath, settings.querySeconds)) {
    HeadsetLine line;
    line.headset = h;
    if (h.state == "device") {
      adb::AdbRunner runner(adbPath, h.serial);
      // A query that failed or got no answer says nothing either way: the
      // answer is unknown, never "not installed".
      auto unknown = [&](const char* what, const adb::AdbResult& r) {
        line.problems.push_back(std::string(what) + ": " + r.problem);
        return std::string("unknown");
      };
      // The user waits for the listing: a headset that is silent for the
      // start-up limit does not answer, and is not asked again.
      const double limit = settings.startQuerySeconds;
      adb::AdbResult path = runner.Shell({"pm", "path", settings.mainApp}, limit);
      line.mainApp = adb::PathFound(path)     ? "installed"
                     : adb::PathMissing(path) ? "not installed"
                                              : unknown("the main app", path);
      if (path.noAnswer) {
        line.installer = "unknown";
      } else {
        adb::AdbResult dump = runner.Shell({"dumpsys", "package", settings.installerApp}, limit);
        line.installer = dump.ok ? adb::ParseVersionName(dump.out).value_or("not installed")
                                 : unknown("the installer's version", dump);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// What `devices` does besides listing; at most one of them.
struct WirelessRequest {
  std::string what;  // "--connect", "--disconnect", "--pair", "--tcpip"; empty: list
  std::string target;
  std::string code;
};

WirelessRequest ReadWirelessRequest(const ParsedCommand& args) {
  WirelessRequest w;
  for (const char* name : {"connect", "disconnect", "pair", "tcpip"}) {
    const auto* given = args.Find(name);
    if (!given || given->source != cmdline::Source::CommandLine) continue;
    if (!w.what.empty()) throw UsageError(w.what + " and --" + name + " exclude each other: one at a time");
    w.what = std::string("--") + name;
    w.target = given->text;
  }
  const auto& words = args.Arguments();
  if (w.what == "--pair") {
    if (words.size() != 1) throw UsageError("--pair needs HOST:PORT and the pairing code the headset shows");
    w.code = words[0];
    bool digits = !w.code.empty() && w.code.size() <= 10;
    for (char c : w.code) digits = digits && c >= '0' && c <= '9';
    if (!digits) throw UsageError("--pair: the pairing code is the digits the headset shows, not \"" + w.code + "\"");
  } else if (!words.empty()) {
    throw UsageError("unexpected argument \"" + words.front() + "\" (devices takes options only)");
  }
  return w;
}

int Wireless(const WirelessRequest& w, const std::string& adbPath, const adb::AdbSettings& settings) {
  const double limit = settings.querySeconds;
  adb::AdbRunner any(adbPath, "");
  // adb runs on a thread of its own, as everywhere in the app.
  auto onWorker = [](auto work) { return std::async(std::launch::async, work).get(); };
  if (w.what == "--connect" || w.what == "--disconnect") {
    const bool connect = w.what == "--connect";
    adb::WirelessResult r = onWorker([&] {
      return connect ? adb::ConnectOverNetwork(any, w.target, limit) : adb::DisconnectOverNetwork(any, w.target, limit);
    });
    if (!r.ok) throw adb::HeadsetError(r.message);
    std::printf("%s\n", r.message.c_str());
    if (connect) {
      std::printf("use it with --serial %s (a headset that has not accepted this computer asks now: put it on)\n",
                  adb::WithDefaultPort(w.target).c_str());
    }
    return kExitDone;
  }
  if (w.what == "--pair") {
    adb::WirelessResult r = onWorker([&] { return adb::PairOverNetwork(any, w.target, w.code, limit); });
    if (r.unsupported) {
      throw adb::HeadsetError(
          "this adb cannot pair with wireless debugging (it has no \"pair\" command; Debian's adb 29 has none, "
          "adb 30 or later has). The other way: connect the headset with a USB cable, then run "
          "\"skyloft-installer devices --tcpip SERIAL\", which switches it to adb over Wi-Fi and connects to it");
    }
    if (!r.ok) throw adb::HeadsetError("pairing with " + w.target + " failed: " + r.message);
    std::printf("%s\nnow connect with: skyloft-installer devices --connect HOST:PORT (the address and port that "
                "wireless debugging shows, not the pairing port)\n",
                r.message.c_str());
    return kExitDone;
  }
  // --tcpip: the headset must be on USB and ready.
  adb::WirelessResult r = onWorker([&] {
    adb::ConnectedHeadset h = adb::ChooseHeadset(adb::ListHeadsets(adbPath, limit), w.target);
    if (h.connection == "Wi-Fi") {
      adb::WirelessResult already;
      already.ok = true;
      already.message = h.serial;
      return already;
    }
    return adb::SwitchToNetwork(adb::AdbRunner(adbPath, h.serial), limit, 15);
  });
  if (!r.ok) throw adb::HeadsetError(r.message);
  std::printf("the headset %s is connected over Wi-Fi as %s: unplug the cable and use --serial %s\n",
              w.target.c_str(), r.message.c_str(), r.message.c_str());
  return kExitDone;
}

int DevicesMain(const ParsedCommand& args) {
  const WirelessRequest wireless = ReadWirelessRequest(args);
  LaunchOptions options = ReadLaunchOptions(args);
  adb::AdbSettings settings = AdbSettingsFrom(options);
  const std::string adbPath = adb::LocateAdb(settings.adbProgram);
  if (!wireless.what.empty()) return Wireless(wireless, adbPath, settings);
  // adb runs on a thread of its own, as everywhere in the app.
  auto lines = std::async(std::launch::async, [&] { return Describe(adbPath, settings); }).get();
  if (lines.empty()) {
    std::printf("no headset is connected (plug it in with USB debugging on and accept this computer on it, or "
                "connect one over Wi-Fi with --connect HOST:PORT)\n");
    return 0;
  }
  std::printf("%-22s %-16s %-10s %-13s %-14s %s\n", "SERIAL", "MODEL", "CONNECTION", "STATE", "MAIN APP",
              "INSTALLER");
  // What adb says of a headset may be anything: shown escaped, as the log
  // shows it.
  auto shown = [](const std::string& text) { return engine::EscapeControls(text.empty() ? "-" : text); };
  for (const auto& l : lines) {
    std::printf("%-22s %-16s %-10s %-13s %-14s %s\n", shown(l.headset.serial).c_str(), shown(l.headset.model).c_str(),
                l.headset.connection.c_str(), shown(l.headset.state).c_str(), l.mainApp.c_str(),
                shown(l.installer).c_str());
  }
  for (const auto& l : lines) {
    for (const auto& p : l.problems) std::printf("%s: %s\n", shown(l.headset.serial).c_str(), p.c_str());
  }
  return 0;
}

Registration reg({DevicesSpec(), DevicesMain});

}  // namespace
}  // namespace skyloft::cli
