#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmdline/config_file.h"
#include "cmdline/help_text.h"
#include "engine/net/web_request.h"
#include "startup/memory_policy.h"

namespace skyloft::cli {

namespace {
// The list is created on first use, so a command registered during static initialisation finds it
// ready whichever source file is initialised first.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

int RunCommand(const Command& c, const std::vector<std::string>& args) {
  const std::string name = "skyloft-installer " + c.spec.name;
  try {
    cmdline::ConfigFile config;
    if (!c.spec.buildStep) {
      const std::string path = cmdline::DefaultConfigPath();
      if (!path.empty()) config = cmdline::ConfigFile::Load(path);
      cmdline::CheckConfigFile(config, CommandSpecs());
    }
    const ParsedCommand parsed = cmdline::ParseCommand(c.spec, args, &config);
    return c.main(parsed);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\n%s(see %s --help)\n", name.c_str(), e.what(), cmdline::UsageText(c.spec).c_str(),
                 name.c_str());
    return kExitUsage;
  } catch (const cmdline::ConfigError& e) {
    std::fprintf(stderr, "%s: config file %s\n", name.c_str(), e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return kExitFailed;
  }
}
}  // namespace

std::vector<std::string>& Arguments() {
  static std::vector<std::string> args;
  return args;
}

void RegisterCommand(Command command) { Registry().push_back(std::move(command)); }
const std::vector<std::string>& ProgramArguments() { return Arguments(); }
const std::vector<Command>& Commands() { return Registry(); }

std::vector<const CommandSpec*> CommandSpecs() {
  std::vector<const CommandSpec*> specs;
  for (const auto& c : Commands()) specs.push_back(&c.spec);
  // By name, the steps of the build last.
  std::sort(specs.begin(), specs.end(), [](const CommandSpec* a, const CommandSpec* b) {
    return std::pair(a->buildStep, a->name) < std::pair(b->buildStep, b->name);
  });
  return specs;
}

}  // namespace skyloft::cli

int main(int argc, char** argv) {
  skyloft::startup::UseMemoryPolicy();
  // Every request of every command says which program asks.
  engine::WebRequest::SetDefaultUserAgent("skyloft-installer/" SKYLOFT_VERSION);
  using namespace skyloft::cli;
  namespace cmdline = skyloft::cmdline;
  std::vector<std::string> args(argv + 1, argv + argc);
  Arguments() = args;
  const std::string programHelp = cmdline::ProgramHelp(CommandSpecs(), SKYLOFT_VERSION, cmdline::DefaultConfigPath());
  if (args.empty()) {
    std::fputs(programHelp.c_str(), stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(programHelp.c_str(), stdout);
    return kExitDone;
  }
  if (args[0] == "--version") {
    std::printf("skyloft-installer %s\n", SKYLOFT_VERSION);
    return kExitDone;
  }
  for (const auto& c : Commands()) {
    if (c.spec.name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
      std::fputs(cmdline::CommandHelp(c.spec, cmdline::DefaultConfigPath()).c_str(), stdout);
      return kExitDone;
    }
    return RunCommand(c, rest);
  }
  std::fprintf(stderr, "skyloft-installer: unknown command \"%s\" (see skyloft-installer --help)\n", args[0].c_str());
  return kExitUsage;
}
