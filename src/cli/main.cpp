#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"

namespace skyloft::cli {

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
               "\n  --help       show this help\n"
               "  --version    show the version\n");
}
}  // namespace

void RegisterCommand(Command command) { Registry().push_back(std::move(command)); }
const std::vector<Command>& Commands() { return Registry(); }

}  // namespace skyloft::cli

int main(int argc, char** argv) {
  using namespace skyloft::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("skyloft-installer %s\n", SKYLOFT_VERSION);
    return 0;
  }
  for (const auto& c : Commands()) {
    if (c.name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
      return c.main(rest);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "skyloft-installer %s: %s\nusage: skyloft-installer %s\n", c.name.c_str(), e.what(),
                   c.usage.c_str());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "skyloft-installer %s: %s\n", c.name.c_str(), e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "skyloft-installer: unknown command \"%s\" (see --help)\n", args[0].c_str());
  return 2;
}
