#include "sim/device/simulated_device.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/android/android_bridge.h"
#include "engine/io/file_system.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/routine.h"
#include "engine/memory/pages_ahead.h"
#include "engine/scene/scene.h"
#include "sim/device/package_file.h"

namespace skyloft::sim {

using engine::android::BridgeError;
using engine::android::HostValue;

namespace {

engine::Routine Delay(double seconds, std::function<void()> then) {
  co_yield engine::WaitSeconds{seconds};
  then();
}

std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::shared_ptr<SimulatedDevice> SimulatedDevice::Open(const std::string& folder) {
  if (engine::fs::FileExists(folder)) throw DeviceError("device folder " + folder + " is a file, not a folder");
  try {
    engine::fs::CreateDirectories(folder);
  } catch (const std::exception& e) {
    throw DeviceError(std::string("cannot make the device folder: ") + e.what());
  }
  const std::string file = folder + "/device.json";
  nlohmann::ordered_json doc;
  if (engine::fs::FileExists(file)) {
    std::string text;
    try {
      text = engine::fs::ReadAllText(file);
    } catch (const std::exception& e) {
      throw DeviceError(std::string("cannot read ") + file + ": " + e.what());
    }
    doc = DeviceSettings::ParseDocument(text, file);
  } else {
    doc = DeviceSettings::FreshDocument();
    std::string text = doc.dump(2) + "\n";
    engine::fs::WriteAllBytesAtomic(file, text.data(), text.size());
  }
  DeviceSettings settings = DeviceSettings::FromJson(doc, file);
  return std::shared_ptr<SimulatedDevice>(new SimulatedDevice(folder, std::move(doc), std::move(settings)));
}

SimulatedDevice::SimulatedDevice(std::string folder, nlohmann::ordered_json doc, DeviceSettings settings)
    : folder_(std::move(folder)), doc_(std::move(doc)), settings_(std::move(settings)) {
  runningVersion_ = settings_.versionName;
  DefineOperations();
}

SimulatedDevice::~SimulatedDevice() = default;

void SimulatedDevice::DefineOperations() {
  auto none = [](auto fn) {
    return [fn](const std::vector<std::string>& args) -> HostValue {
      fn(args);
      return std::monostate{};
    };
  };
  operations_["onWexaCall"] = {1, none([](const auto&) {})};
  operations_["mainAppExists"] = {0, [this](const auto&) -> HostValue { return settings_.mainApp; }};
  operations_["sidequestExists"] = {0, [this](const auto&) -> HostValue { return settings_.storeApp; }};
  operations_["getSceneList"] = {0, [this](const auto&) { return GetSceneList(); }};
  operations_["getInstalledApplications"] = {0, [this](const auto&) -> HostValue { return settings_.installed; }};
  operations_["installApk"] = {1, [this](const auto& args) { return InstallApk(args[0]); }};
  operations_["installSelf"] = {1, [this](const auto& args) { return InstallSelf(args[0]); }};
  operations_["turnToMainApp"] = {0, [this](const auto&) { return TurnToMainApp(); }};
  // These open other apps or system screens; the simulation records them
  // and says what the headset would show.
  auto notice = [this, none](const char* text) {
    return none([this, text](const auto&) { Notice(text); });
  };
  operations_["turnToStore"] = {0, notice(kStoreNotice)};
  operations_["turnToUnSources"] = {0, notice(kUnknownSourcesNotice)};
  operations_["turnToEnvList"] = {0, notice(kEnvListNotice)};
}

HostValue SimulatedDevice::Call(const std::string& operation, const std::vector<std::string>& args) {
  AppendHostLog(operation, args);
  auto it = operations_.find(operation);
  if (it == operations_.end()) throw BridgeError("the host activity has no operation \"" + operation + "\"");
  if (args.size() != it->second.argCount) {
    throw BridgeError("host operation \"" + operation + "\" takes " + std::to_string(it->second.argCount) +
                      " text argument(s), not " + std::to_string(args.size()));
  }
  return it->second.run(args);
}

bool SimulatedDevice::HasPermission(const std::string& permission) {
  AppendHostLog("HasPermission", {permission});
  return settings_.permission == PermissionAnswer::Granted;
}

void SimulatedDevice::RequestPermission(const std::string& permission, std::function<void(bool)> answer) {
  AppendHostLog("RequestPermission", {permission});
  if (settings_.permission == PermissionAnswer::GrantLater) {
    // The user grants it when asked; the device remembers it from now on.
    settings_.permission = PermissionAnswer::Granted;
    Store("permission", PermissionAnswerName(PermissionAnswer::Granted));
  }
  if (answer) answer(settings_.permission == PermissionAnswer::Granted);
}

std::optional<std::string> SimulatedDevice::PackageVersionName() const { return runningVersion_; }

void SimulatedDevice::AppendHostLog(const std::string& operation, const std::vector<std::string>& args) {
  std::string line = operation;
  for (const auto& a : args) line += " " + Quoted(a);
  line += "\n";
  if (!engine::fs::TryAppendText(HostLogFile(), line) && !logWarned_) {
    logWarned_ = true;
    std::fprintf(stderr, "[device] cannot write %s\n", HostLogFile().c_str());
  }
}

void SimulatedDevice::After(double seconds, std::function<void()> answer) {
  ++pending_;
  engine::FrameLoop::Main().Routines().Start(
      Delay(seconds,
            [this, answer = std::move(answer)] {
              --pending_;
              answer();
            }),
      alive_, "SimulatedDevice");
}

void SimulatedDevice::Send(const std::string& method, const std::string& argument) {
  engine::android::SendMessage(kReceiverObject, method, argument);
}

void SimulatedDevice::Store(const std::string& member, nlohmann::ordered_json value) {
  doc_[member] = std::move(value);
  std::string text = doc_.dump(2) + "\n";
  try {
    engine::fs::WriteAllBytesAtomic(SettingsFile(), text.data(), text.size());
  } catch (const std::exception& e) {
    // The device goes on with its state in memory; an answer it owes the app
    // must still come.
    Send("JavaLog", std::string("device: cannot save its state: ") + e.what());
  }
}

HostValue SimulatedDevice::GetSceneList() {
  if (!settings_.catalogue) return std::optional<std::string>{};
  const std::string path = folder_ + "/" + *settings_.catalogue;
  if (!engine::fs::FileExists(path)) return std::optional<std::string>{};
  // The catalogue of a large collection is megabytes, and the installer
  // reads it at every load. It is read in blocks that stay in the cache and
  // appended to a string made large enough at once: a string sized first
  // would be filled with zeros, one more pass over all of it.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open the catalogue " + path);
  const auto size = static_cast<size_t>(in.tellg());
  in.seekg(0);
  // The text is handed over with room to spare past its end: a reader that
  // reads ahead in blocks (the installer's JSON reader does) can then read it
  // where it is instead of copying it into a larger buffer first.
  constexpr size_t kSpareBytes = 64;
  std::string text;
  text.reserve(size + kSpareBytes);
  // A large text's fresh pages are made by workers, which the copy would
  // otherwise fault in one by one: the first half's a little ahead of the
  // copy, the second half's all at once meanwhile (the copy outruns a single
  // worker; the text is whole at the end of this call either way).
  std::optional<engine::PagesAhead> ahead, back;
  if (engine::PagesAhead::WorthIt(size)) {
    ahead.emplace(text.data(), size / 2);
    back.emplace(text.data() + size / 2, size - size / 2, size - size / 2);
  }
  std::vector<char> block(size_t(256) << 10);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    // A file that grew since its size was taken moves the text: the
    // workers stop first.
    if (text.size() + got > text.capacity()) {
      ahead.reset();
      back.reset();
    }
    text.append(block.data(), got);
    if (ahead) ahead->Filled(text.size());
  }
  ahead.reset();
  back.reset();
  if (in.bad() || text.size() < size) throw std::runtime_error("cannot read the catalogue " + path);
  return std::optional<std::string>(std::move(text));
}

HostValue SimulatedDevice::InstallApk(const std::string& path) {
  // The package installer reads the file when it installs it, so the file
  // must stay in place until the answer comes.
  After(settings_.installSeconds, [this, path] {
    std::string problem;
    bool ok = InstallPackage(path, problem);
    if (!ok) Send("JavaLog", "installApk failed: " + problem);
    Send("OnInstallDone", ok ? "true" : "false");
  });
  return std::monostate{};
}

bool SimulatedDevice::InstallPackage(const std::string& path, std::string& problem) {
  PackageReadResult package = ReadPackageFile(path);
  if (!package) {
    problem = package.problem;
    return false;
  }
  const std::string id = package.manifest->packageId;
  try {
    engine::fs::CreateDirectories(AppsFolder());
    // The id is checked to be a plain package name, so it can name a file.
    const std::string target = AppsFolder() + "/" + id + ".apk";
    const std::string partial = target + ".part";
    std::filesystem::copy_file(path, partial, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(partial, target);
  } catch (const std::exception& e) {
    problem = std::string("cannot store the package: ") + e.what();
    return false;
  }
  if (std::find(settings_.installed.begin(), settings_.installed.end(), id) == settings_.installed.end()) {
    settings_.installed.push_back(id);
    Store("installed", settings_.installed);
  }
  return true;
}

HostValue SimulatedDevice::InstallSelf(const std::string& path) {
  After(settings_.installSeconds, [this, path] {
    PackageReadResult package = ReadPackageFile(path);
    std::string version = package ? package.manifest->versionName.value_or("") : "";
    if (package && version.empty()) package.problem = "no versionName in the installer build " + std::filesystem::path(path).filename().string();
    if (!version.empty()) {
      // The new build runs from the next start; this run keeps its version.
      settings_.versionName = version;
      Store("versionName", version);
    } else {
      Send("JavaLog", "installSelf failed: " + package.problem);
    }
    Send("OnSelfUpdateDone", version.empty() ? "false" : "true");
  });
  return std::monostate{};
}

void SimulatedDevice::Notice(const std::string& text) {
  if (onNotice) onNotice(text);
}

HostValue SimulatedDevice::TurnToMainApp() {
  if (!settings_.mainApp) {
    Send("JavaLog", "turnToMainApp: the main app is not installed");
    Notice(kNoMainAppNotice);
    return std::monostate{};
  }
  Notice(kMainAppNotice);
  // The installer goes to the background and comes back when the user
  // leaves the main app: first the resumed hook, then the message.
  engine::Scene::Current().RaiseAppPause(true);
  inMainApp_ = true;
  const int visit = ++visit_;
  After(settings_.backSeconds, [this, visit] {
    if (inMainApp_ && visit == visit_) ReturnFromMainApp();
  });
  return std::monostate{};
}

bool SimulatedDevice::ReturnFromMainApp() {
  if (!inMainApp_) return false;
  inMainApp_ = false;
  engine::Scene::Current().RaiseAppPause(false);
  Send("OnBackFromMainApp", "");
  return true;
}

}  // namespace skyloft::sim
