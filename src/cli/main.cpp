#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "startup/memory_policy.h"
#include "startup/run_end.h"

namespace skyloft::cli {

const char* const kExitStatusHelp =
    "exit status:\n"
    "  0    done\n"
    "  1    failed (the message says what and where)\n"
    "  2    wrong usage (a bad option or argument)\n"
    "  130  interrupted (Ctrl-C)\n";

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

void PrintHelp(FILE* out) {
  std::fprintf(out,
               "skyloft-installer %s: the environment package installer of the skyloft headset\n\n"
               "usage: skyloft-installer COMMAND [OPTIONS]\n\n"
               "commands:\n",
               SKYLOFT_VERSION);
  for (const auto& c : Commands()) {
    std::fprintf(out, "  %s\n      %s\n", c.usage.c_str(), c.summary.c_str());
  }
  std::fprintf(out,
               "\n  --help, -h   show this help (COMMAND --help: that command's options)\n"
               "  --version    show the version\n\n%s",
               kExitStatusHelp);
}

void PrintCommandHelp(const Command& c) {
  std::printf("usage: skyloft-installer %s\n\n%s\n", c.usage.c_str(), c.summary.c_str());
  if (!c.help.empty()) std::printf("\n%s", c.help.c_str());
  std::printf("\n%s", kExitStatusHelp);
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}
}  // namespace

void RegisterCommand(Command command) { Registry().push_back(std::move(command)); }
const std::vector<Command>& Commands() { return Registry(); }

}  // namespace skyloft::cli

int main(int argc, char** argv) {
  skyloft::startup::UseMemoryPolicy();
  using namespace skyloft::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(stdout);
    return kExitDone;
  }
  if (args[0] == "--version") {
    std::printf("skyloft-installer %s\n", SKYLOFT_VERSION);
    return kExitDone;
  }
  for (const auto& c : Commands()) {
    if (c.name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
      PrintCommandHelp(c);
      return kExitDone;
    }
    // Whatever the command started ends here, in order, on every way out.
    skyloft::startup::RunEnd end;
    try {
      return c.main(rest);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "skyloft-installer %s: %s\nusage: skyloft-installer %s\n(see skyloft-installer %s --help)\n",
                   c.name.c_str(), e.what(), c.usage.c_str(), c.name.c_str());
      return kExitUsage;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "skyloft-installer %s: %s\n", c.name.c_str(), e.what());
      return kExitFailed;
    }
  }
  std::fprintf(stderr, "skyloft-installer: unknown command \"%s\" (see skyloft-installer --help)\n", args[0].c_str());
  return kExitUsage;
}
