// The fleet command as a person runs it: the built executable against the
// stand-in adb with several headsets and a content server on loopback. A
// table of runs (every headset served, one failing its installs, one that
// drops and comes back, one gone for good, one unauthorized, ...), the
// second run that goes on where the first stopped, and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/io/file_system.h"
#include "installer/installer_world.h"
#include "sim/content/content_server.h"
#include "support/command_run.h"
#include "support/device_test.h"
#include "support/engine_test.h"

extern char** environ;

namespace skyloft {
namespace {

using testing::CatalogueText;
using testing::CommandResult;
using testing::ReadLines;

class FleetCommandTest : public ::testing::Test {
 public:
  void SetUp() override {
    requests.clear();
    dir = testing::MakeTempDir("skyloft-fleet");
    for (const auto& [apk, id] : std::vector<std::pair<std::string, std::string>>{
             {"forest.apk", "com.environment.forest"}, {"lake.apk", "com.environment.lake"}}) {
      testing::WritePackageFile(dir + "/server/packages/environmentapks/" + apk, id, "1.0", 300'000);
    }
    Catalogue(CatalogueText({{0, {{12, "forest.apk", "com.environment.forest", 0, "Forest"},
                                  {13, "lake.apk", "com.environment.lake", 0, "Lake"}}}}));
    for (const char* serial : {"SKY0001", "SKY0002", "SKY0003"}) Headset(serial, "packages", "com.corvel.skyloft\n");
    StartServer(0);
  }
  void TearDown() override {
    server.reset();
    testing::RemoveTree(dir);
  }

  void StartServer(int64_t rate) {
    server.reset();
    server = std::make_unique<sim::ContentServer>(sim::ContentServerOptions{
        .root = dir + "/server", .port = 0, .rate = rate, .log = [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(mu);
          requests.push_back(line);
        }});
    server->Start();
  }
  void Catalogue(const std::string& text) { engine::fs::WriteAllText(dir + "/catalogue.json", text); }
  void Headset(const std::string& serial, const std::string& file, const std::string& text) {
    engine::fs::CreateDirectories(dir + "/adb/headsets/" + serial);
    engine::fs::WriteAllText(dir + "/adb/headsets/" + serial + "/" + file, text);
  }
  std::string Command(const std::string& args) {
    return "STAND_IN_ADB_DEVICE='" + dir + "/adb' SKYLOFT_ADB='" + STAND_IN_ADB + "' " + testing::InstallerCommand() +
           " fleet --server " + server->BaseUrl() + " --catalogue '" + dir + "/catalogue.json' --cache '" + dir +
           "/cache' --data '" + dir + "/data' " + args;
  }
  CommandResult Run(const std::string& args = "") { return testing::RunCommand(Command(args) + " 2>&1"); }

  // The package ids on a headset, in the order it has them.
  std::vector<std::string> Installed(const std::string& serial) {
    std::vector<std::string> ids;
    for (const auto& line : ReadLines(dir + "/adb/headsets/" + serial + "/packages")) {
      if (line.find("com.environment") == 0) ids.push_back(line.substr(0, line.find(' ')));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::string> Both() { return {"com.environment.forest", "com.environment.lake"}; }
  // The server's requests of a method for a file.
  int Requests(const std::string& method, const std::string& apk) {
    std::lock_guard<std::mutex> lock(mu);
    int n = 0;
    for (const auto& r : requests) n += r.rfind(method + " /packages/environmentapks/" + apk + " ", 0) == 0;
    return n;
  }
  std::vector<std::vector<std::string>> AdbCalls() {
    std::vector<std::vector<std::string>> calls;
    for (const auto& line : ReadLines(dir + "/adb/calls.log")) calls.push_back(nlohmann::json::parse(line));
    return calls;
  }
  double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  std::string dir;
  std::unique_ptr<sim::ContentServer> server;
  std::mutex mu;
  std::vector<std::string> requests;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(FleetCommandTest, RunsOfTheFleet) {
  struct Case {
    const char* name;
    std::function<void(FleetCommandTest&)> before;
    std::string args;
    int status;
    std::vector<std::string> says;
    // Every package reached these; the others are checked by `after`.
    std::vector<std::string> complete;
    std::function<void(FleetCommandTest&, const CommandResult&)> after = nullptr;
  };
  auto none = [](FleetCommandTest&) {};
  const Case cases[] = {
      {"every headset", none, "", 0, {"every package reached every headset (3)", "files: 2 downloaded"},
       {"SKY0001", "SKY0002", "SKY0003"}},
      {"one failing its installs",
       [](auto& t) {
         t.Headset("SKY0002", "fail-install", "Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected]");
       },
       "", 1,
       {"SKY0002 (Skyloft_One, USB): 0 of 2 installed",
        "failed: Forest: a newer version is installed on the headset (a downgrade is refused) "
        "(INSTALL_FAILED_VERSION_DOWNGRADE)",
        "2 of 3 headsets have every package"},
       {"SKY0001", "SKY0003"},
       [](auto& t, auto&) { EXPECT_TRUE(t.Installed("SKY0002").empty()); }},
      {"one that drops and comes back",
       [](auto& t) {
         t.Headset("SKY0002", "drop-after-installs", "1");
         t.Headset("SKY0002", "away-seconds", "1.5");
       },
       "--reconnect-seconds 20", 0, {"SKY0002: does not answer", "SKY0002: answers again"},
       {"SKY0001", "SKY0002", "SKY0003"}},
      {"a Wi-Fi headset that sleeps is connected again",
       [](auto& t) {
         t.Headset("127.0.0.5:5555", "transport", "wifi");
         t.Headset("127.0.0.5:5555", "packages", "com.corvel.skyloft\n");
         t.Headset("127.0.0.5:5555", "drop-after-installs", "1");
         t.Headset("127.0.0.5:5555", "away-seconds", "1.5");
         engine::fs::WriteAllText(t.dir + "/adb/connected", "127.0.0.5:5555\n");
       },
       "--reconnect-seconds 20", 0, {"127.0.0.5:5555: answers again"}, {"SKY0001", "127.0.0.5:5555"},
       [](auto& t, auto&) {
         int connects = 0;
         for (const auto& c : t.AdbCalls()) connects += c == std::vector<std::string>{"connect", "127.0.0.5:5555"};
         EXPECT_GE(connects, 1);
       }},
      {"one gone for good",
       [](auto& t) {
         t.Headset("SKY0002", "drop-after-installs", "1");
         t.Headset("SKY0002", "away-seconds", "forever");
       },
       "--reconnect-seconds 1", 1, {"SKY0002 (Skyloft_One, USB): 1 of 2 installed", ": the headset is gone"},
       {"SKY0001", "SKY0003"},
       [](auto& t, auto&) { EXPECT_EQ(t.Installed("SKY0002").size(), 1u); }},
      {"one unauthorized and one offline",
       [](auto& t) {
         t.Headset("SKY0002", "state", "unauthorized");
         t.Headset("SKY0003", "state", "offline");
       },
       "", 1,
       {"SKY0002 (USB): not done: unauthorized: put the headset on", "SKY0003 (USB): not done: offline",
        "1 of 3 headsets have every package"},
       {"SKY0001"},
       [](auto& t, auto&) { EXPECT_TRUE(t.Installed("SKY0002").empty()); }},
      {"the headsets named, one over Wi-Fi connected first",
       [](auto& t) {
         t.Headset("127.0.0.5:5555", "transport", "wifi");
         t.Headset("127.0.0.5:5555", "packages", "com.corvel.skyloft\n");
       },
       "--serial SKY0001 --serial 127.0.0.5:5555", 0, {"every package reached every headset (2)"},
       {"SKY0001", "127.0.0.5:5555"},
       [](auto& t, auto&) { EXPECT_TRUE(t.Installed("SKY0002").empty()); }},
      {"a named headset that is not connected", none, "--serial SKY0001 --serial SKY0042", 1,
       {"SKY0042 (USB): not done: not connected"}, {"SKY0001"}},
      {"--only narrows to some ids", none, "--only 13", 0, {"every package reached every headset"}, {},
       [](auto& t, auto&) {
         EXPECT_EQ(t.Installed("SKY0001"), std::vector<std::string>{"com.environment.lake"});
         EXPECT_EQ(t.Requests("GET", "forest.apk"), 0);
       }},
      {"a file the server lacks fails on every headset, the others go on",
       [](auto& t) {
         t.Catalogue(CatalogueText({{0, {{12, "forest.apk", "com.environment.forest", 0, "Forest"},
                                         {14, "gone.apk", "com.environment.gone", 0, "Gone"}}}}));
       },
       "", 1, {"gone.apk: download failed", "failed: Gone: download failed"}, {},
       [](auto& t, auto&) {
         EXPECT_EQ(t.Installed("SKY0003"), std::vector<std::string>{"com.environment.forest"});
       }},
      {"catalogue texts reach no shell",
       [](auto& t) {
         t.Catalogue(CatalogueText({{0, {{12, "../x.apk", "com.environment.a;reboot", 0, "$(reboot)"},
                                         {13, "lake.apk", "com.environment.lake;id", 0, "`id`"}}}}));
       },
       "", 1, {"is not a plain file name"}, {},
       [](auto& t, auto&) {
         EXPECT_FALSE(engine::fs::FileExists(t.dir + "/adb/injected.log"));
         EXPECT_FALSE(engine::fs::FileExists(t.dir + "/x.apk"));
       }},
      {"offline with an empty cache", none, "--offline", 1, {"not in the cache"}, {},
       [](auto& t, auto&) { EXPECT_EQ(t.server->RequestCount(), 0) << (t.requests.empty() ? "" : t.requests[0]); }},
      {"no headset at all", [](auto& t) { testing::RemoveTree(t.dir + "/adb/headsets"); engine::fs::CreateDirectories(t.dir + "/adb/headsets"); },
       "", 1, {"no headset is connected"}, {}},
      {"a bad option", none, "--jobs 0", 2, {"--jobs needs a number from 1 to 64"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.before(*this);
    CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const auto& s : c.says) EXPECT_TRUE(Has(r.output, s)) << s << "\n" << r.output;
    for (const auto& serial : c.complete) EXPECT_EQ(Installed(serial), Both()) << serial;
    // Each file is fetched once, whatever the number of headsets.
    EXPECT_LE(Requests("GET", "forest.apk"), 1);
    EXPECT_LE(Requests("GET", "lake.apk"), 1);
    if (c.after) c.after(*this, r);
  }
}

TEST_F(FleetCommandTest, ASecondRunGoesOnWhereTheFirstStopped) {
  Headset("SKY0002", "fail-install", "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]");
  CommandResult first = Run();
  ASSERT_EQ(first.status, 1) << first.output;
  EXPECT_TRUE(Has(first.output, "the headset's storage is full (INSTALL_FAILED_INSUFFICIENT_STORAGE)")) << first.output;
  engine::fs::DeleteFile(dir + "/adb/headsets/SKY0002/fail-install");

  CommandResult second = Run();
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(Has(second.output, "SKY0001 (Skyloft_One, USB): nothing to install, 2 there already")) << second.output;
  EXPECT_TRUE(Has(second.output, "files: 0 downloaded, 2 from the cache")) << second.output;
  for (const char* serial : {"SKY0001", "SKY0002", "SKY0003"}) EXPECT_EQ(Installed(serial), Both());
  // Installed packages were not installed again; the files came once.
  EXPECT_EQ(ReadLines(dir + "/adb/headsets/SKY0001/installs.log").size(), 2u);
  EXPECT_EQ(Requests("GET", "forest.apk"), 1);
  EXPECT_EQ(Requests("GET", "lake.apk"), 1);
  // The server confirmed the cached files: a HEAD each.
  EXPECT_EQ(Requests("HEAD", "forest.apk"), 2);

  // Offline, the complete files of the cache serve a new headset without
  // a word to the server.
  Headset("SKY0004", "packages", "com.corvel.skyloft\n");
  const int64_t asked = server->RequestCount();
  CommandResult offline = Run("--offline");
  EXPECT_EQ(offline.status, 0) << offline.output;
  EXPECT_EQ(Installed("SKY0004"), Both());
  EXPECT_EQ(server->RequestCount(), asked);

  // Each run has its log file, with times.
  const auto logs = engine::fs::ListFiles(dir + "/data/fleet");
  EXPECT_EQ(logs.size(), 3u);
  for (const auto& line : ReadLines(logs.front())) {
    EXPECT_TRUE(line.size() > 20 && line[4] == '-' && line[13] == ':') << line;
  }
}

// Starts the command without waiting; the output goes to a file.
pid_t Spawn(const std::string& command, const std::string& out) {
  const std::string line = "exec env " + command + " > '" + out + "' 2>&1";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  return pid;
}
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST_F(FleetCommandTest, CtrlCStopsTheDownloadsAndLetsTheInstallsUnderWayFinish) {
  // The second file comes slowly; each install takes a second.
  testing::WritePackageFile(dir + "/server/packages/environmentapks/lake.apk", "com.environment.lake", "1.0",
                            3'000'000);
  StartServer(400'000);
  for (const char* serial : {"SKY0001", "SKY0002", "SKY0003"}) Headset(serial, "install-seconds", "1");
  const std::string out = dir + "/out.txt";
  pid_t pid = Spawn(Command("--jobs 1"), out);
  auto installsStarted = [&] {
    int n = 0;
    for (const auto& c : AdbCalls()) n += std::find(c.begin(), c.end(), "install") != c.end();
    return n;
  };
  // The installs of the first file under way, the second file part way.
  auto partial = [&] {
    const std::string file = dir + "/cache/lake.apk";
    return engine::fs::FileExists(file) && engine::fs::ReadAllText(file).size() > 400'000;
  };
  ASSERT_TRUE(WaitFor([&] { return installsStarted() == 3 && partial(); }, 30));
  ::kill(pid, SIGINT);
  EXPECT_EQ(Wait(pid), 130);
  const std::string output = engine::fs::ReadAllText(out);
  EXPECT_TRUE(Has(output, "stopped by Ctrl-C")) << output;
  // The installs under way finished; no other started.
  EXPECT_EQ(installsStarted(), 3);
  for (const char* serial : {"SKY0001", "SKY0002", "SKY0003"}) {
    EXPECT_EQ(Installed(serial), std::vector<std::string>{"com.environment.forest"}) << serial;
  }
  // The slow file stopped part way, kept for the next run.
  EXPECT_FALSE(engine::fs::FileExists(dir + "/cache/lake.apk.complete"));

  // The next run resumes it and finishes the job.
  StartServer(0);
  CommandResult again = Run();
  EXPECT_EQ(again.status, 0) << again.output;
  for (const char* serial : {"SKY0001", "SKY0002", "SKY0003"}) EXPECT_EQ(Installed(serial), Both());
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& r) {
    return r.rfind("GET /packages/environmentapks/lake.apk 206 (Range: bytes=", 0) == 0 &&
           r.find("bytes=0-") == std::string::npos;
  })) << "no resumed range request";
}

TEST_F(FleetCommandTest, ASecondCtrlCEndsTheInstallsUnderWay) {
  Headset("SKY0001", "install-seconds", "60");
  const std::string out = dir + "/out.txt";
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = Spawn(Command("--serial SKY0001"), out);
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& c : AdbCalls()) {
      if (std::find(c.begin(), c.end(), "install") != c.end()) return true;
    }
    return false;
  }, 30));
  ::kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGINT);
  EXPECT_EQ(Wait(pid), 130);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30);
  const std::string output = engine::fs::ReadAllText(out);
  EXPECT_TRUE(Has(output, "failed: Forest: stopped")) << output;
  EXPECT_TRUE(Installed("SKY0001").empty());
}

}  // namespace
}  // namespace skyloft

namespace skyloft {
namespace {

// What a terminal shows: the text without its control sequences, split
// where each redraw puts its lines.
std::vector<std::string> ShownLines(const std::string& raw) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\033' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[i]))) ++i;
    } else if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      // A terminal's line end.
    } else if (c == '\r') {
      line.clear();
    } else if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

TEST_F(FleetCommandTest, OnATerminalATableRedrawnInPlaceThatFitsItsWidth) {
  if (!engine::fs::FileExists("/usr/bin/script")) GTEST_SKIP() << "script (bsdutils) is missing";
  Headset("SKY0002", "state", "unauthorized");
  for (int columns : {50, 120}) {
    SCOPED_TRACE(columns);
    // script gives the command a terminal of that width.
    CommandResult r = testing::RunCommand("TERM=xterm /usr/bin/script -qec \"stty cols " + std::to_string(columns) +
                                          "; " + Command("") + "\" /dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    // Drawn again in place: the cursor goes back up over the table.
    EXPECT_TRUE(Has(r.output, "\033[4A")) << r.output;
    bool header = false;
    for (const auto& line : ShownLines(r.output)) {
      if (line.rfind("summary:", 0) == 0) break;
      header = header || line.rfind("SERIAL", 0) == 0;
      EXPECT_LT(line.size(), static_cast<size_t>(columns)) << line;
    }
    EXPECT_TRUE(header) << r.output;
    EXPECT_TRUE(Has(r.output, "unauthorized")) << r.output;
    // The wide table has room for the model and the connection.
    if (columns == 120) EXPECT_TRUE(Has(r.output, "Skyloft_One  USB")) << r.output;
    TearDown();
    SetUp();
    Headset("SKY0002", "state", "unauthorized");
  }
}

}  // namespace
}  // namespace skyloft
