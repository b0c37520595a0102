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
#include "cli/headset_connection.h"
#include "cli/launch_options.h"

namespace skyloft::cli {

namespace {

struct HeadsetLine {
  adb::ConnectedHeadset headset;
  std::string mainApp = "-";
  std::string installer = "-";
};

std::vector<HeadsetLine> Describe(const std::string& adbPath, const adb::AdbSettings& settings) {
  std::vector<HeadsetLine> lines;
  for (auto& h : adb::ListHeadsets(adbPath, settings.querySeconds)) {
    HeadsetLine line{h};
    if (h.state == "device") {
      adb::AdbRunner runner(adbPath, h.serial);
      adb::AdbResult path = runner.Shell({"pm", "path", settings.mainApp}, settings.querySeconds);
      line.mainApp = path.headsetGone ? "?" : adb::PathFound(path) ? "installed" : "not installed";
      adb::AdbResult dump = runner.Shell({"dumpsys", "package", settings.installerApp}, settings.querySeconds);
      auto version = dump.ok ? adb::ParseVersionName(dump.out) : std::nullopt;
      line.installer = dump.headsetGone ? "?" : version.value_or("not installed");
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

WirelessRequest ParseWirelessRequest(const std::vector<std::string>& rest) {
  WirelessRequest w;
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a != "--connect" && a != "--disconnect" && a != "--pair" && a != "--tcpip") {
      throw UsageError(!a.empty() && a[0] == '-' ? "unknown option " + a : "unexpected argument \"" + a + "\"");
    }
    if (!w.what.empty()) throw UsageError(w.what + " and " + a + " exclude each other: one at a time");
    w.what = a;
    if (i + 1 >= rest.size()) throw UsageError(a + (a == "--tcpip" ? " needs a headset's serial" : " needs HOST:PORT"));
    w.target = rest[++i];
    if (a == "--tcpip") {
      if (w.target.empty() || w.target[0] == '-') throw UsageError("--tcpip needs a headset's serial, not \"" + w.target + "\"");
    } else if (std::string problem = adb::NetworkAddressProblem(w.target); !problem.empty()) {
      throw UsageError(a + ": " + problem);
    }
    if (a == "--pair") {
      if (i + 1 >= rest.size()) throw UsageError("--pair needs HOST:PORT and the pairing code the headset shows");
      w.code = rest[++i];
      bool digits = !w.code.empty() && w.code.size() <= 10;
      for (char c : w.code) digits = digits && c >= '0' && c <= '9';
      if (!digits) throw UsageError("--pair: the pairing code is the digits the headset shows, not \"" + w.code + "\"");
    }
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

int DevicesMain(const std::vector<std::string>& args) {
  LaunchOptions options = ParseLaunchOptions(args);
  const WirelessRequest wireless = ParseWirelessRequest(options.rest);
  adb::AdbSettings settings = AdbSettingsFrom(options);
  const std::string adbPath = adb::LocateAdb(settings.adbProgram);
  if (!wireless.what.empty()) return Wireless(wireless, adbPath, settings);
  auto lines = std::async(std::launch::async, [&] { return Describe(adbPath, settings); }).get();
  if (lines.empty()) {
    std::printf("no headset is connected (plug it in with USB debugging on and accept this computer on it, or "
                "connect one over Wi-Fi with --connect HOST:PORT)\n");
    return 0;
  }
  std::printf("%-22s %-16s %-10s %-13s %-14s %s\n", "SERIAL", "MODEL", "CONNECTION", "STATE", "MAIN APP", "INSTALLER");
  for (const auto& l : lines) {
    std::printf("%-22s %-16s %-10s %-13s %-14s %s\n", l.headset.serial.c_str(),
                l.headset.model.empty() ? "-" : l.headset.model.c_str(), l.headset.connection.c_str(),
                l.headset.state.c_str(), l.mainApp.c_str(), l.installer.c_str());
  }
  return 0;
}

Registration reg({"devices",
                  "devices [--main-app ID] [--installer-app ID] | --connect HOST:PORT | --disconnect HOST:PORT | "
                  "--pair HOST:PORT CODE | --tcpip SERIAL",
                  "list the headsets connected over adb (USB or Wi-Fi): serial, model, connection, state, whether "
                  "the main app is installed, the installer's version on it; or connect one over Wi-Fi",
                  DevicesMain,
                  "options:\n"
                  "  --main-app ID      the main app's id to look for (default com.corvel.skyloft)\n"
                  "  --installer-app ID the installer's own id, whose version is shown\n"
                  "                     (default com.corvel.skyloft.installer)\n"
                  "headsets over Wi-Fi (one at a time, instead of the list):\n"
                  "  --connect HOST:PORT     connect to a headset whose adb listens on the network\n"
                  "                          (the port defaults to 5555)\n"
                  "  --disconnect HOST:PORT  end that connection\n"
                  "  --pair HOST:PORT CODE   pair with wireless debugging (Android 11 and later), with the\n"
                  "                          address and code of its pairing screen; needs an adb that has\n"
                  "                          \"pair\" (Debian's adb 29 has not: use --tcpip)\n"
                  "  --tcpip SERIAL          switch a headset on USB to adb over Wi-Fi (port 5555), read its\n"
                  "                          Wi-Fi address and connect to it\n"
                  "adb is found on the PATH; $SKYLOFT_ADB names another adb program.\n"});

}  // namespace
}  // namespace skyloft::cli
