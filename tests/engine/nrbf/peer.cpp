#include "peer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace skyloft::testing {
namespace {

std::string PeerSources() { return std::string(SKYLOFT_TEST_FIXTURES) + "/nrbf-peer"; }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

PeerRun Shell(const std::string& command) {
  PeerRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

std::string PeerExecutable(const std::string& name) {
  if (Shell("command -v mcs").status != 0) return {};
  namespace fs = std::filesystem;
  fs::path dir = fs::path(SKYLOFT_BUILD_DIR) / "nrbf-peer";
  fs::path exe = dir / (name + ".exe");
  if (fs::exists(exe)) return exe;
  fs::create_directories(dir);
  // Tests run in parallel: build in a private folder and rename into place.
  fs::path tmp = dir / ("build-" + std::to_string(getpid()) + "-" + name);
  fs::create_directories(tmp);
  std::string src = PeerSources();
  if (!fs::exists(dir / "SkyloftInstaller.dll")) {
    PeerRun lib = Shell("mcs -target:library -out:" + Quote(tmp / "SkyloftInstaller.dll") + " " + Quote(src + "/Types.cs"));
    if (lib.status != 0) return {};
    fs::rename(tmp / "SkyloftInstaller.dll", dir / "SkyloftInstaller.dll");
  }
  std::string source = name == "bench" ? "Bench.cs" : "Peer.cs";
  PeerRun built = Shell("mcs -r:" + Quote(dir / "SkyloftInstaller.dll") + " -out:" + Quote(tmp / (name + ".exe")) + " " +
                        Quote(src + "/" + source));
  if (built.status != 0) return {};
  fs::rename(tmp / (name + ".exe"), exe);
  fs::remove_all(tmp);
  return exe;
}

PeerRun RunMono(const std::string& exe, const std::string& args) {
  return Shell("cd " + Quote(std::filesystem::path(exe).parent_path()) + " && mono " + Quote(exe) + " " + args);
}

PeerRun RunPeer(const std::string& args, const std::string& input, bool intern) {
  std::string exe = PeerExecutable();
  if (exe.empty()) return {};
  std::string inputFile = std::string(SKYLOFT_BUILD_DIR) + "/nrbf-peer/input-" + std::to_string(getpid()) + ".tsv";
  {
    std::ofstream f(inputFile, std::ios::binary);
    f << input;
  }
  PeerRun run = Shell(std::string("cd ") + Quote(std::filesystem::path(exe).parent_path()) + " && PEER_INTERN=" +
                      (intern ? "1" : "0") + " mono " + Quote(exe) + " " + args + " < " + Quote(inputFile));
  std::filesystem::remove(inputFile);
  return run;
}

}  // namespace skyloft::testing
