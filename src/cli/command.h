// Subcommands of the skyloft-installer executable. Each lives in a file of
// its own and registers itself with a static Registration: its description
// (cmdline/command_spec.h), from which its parsing, usage, --help, man page
// and completion are made, and the function that runs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cmdline/command_spec.h"
#include "cmdline/parsed_command.h"

namespace skyloft::cli {

using cmdline::ArgumentSpec;
using cmdline::CommandSpec;
using cmdline::OptionSpec;
using cmdline::ParsedCommand;
using cmdline::UsageError;
using cmdline::ValueKind;

struct Command {
  CommandSpec spec;
  // Receives the command's options and arguments, read against `spec`
  // (the config file and the environment included); returns the exit status.
  std::function<int(const ParsedCommand& args)> main;
};

// The exit statuses of every command.
enum ExitStatus : int {
  kExitDone = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  kExitInterrupted = 130,
};

void RegisterCommand(Command command);
const std::vector<Command>& Commands();
// The descriptions of every command, in the order they are listed.
std::vector<const CommandSpec*> CommandSpecs();

// The program's arguments, after its own name.
const std::vector<std::string>& ProgramArguments();

struct Registration {
  explicit Registration(Command command) { RegisterCommand(std::move(command)); }
};

}  // namespace skyloft::cli
