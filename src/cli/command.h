// Subcommands of the skyloft-installer executable. Each lives in a file of
// its own and registers itself with a static Registration.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace skyloft::cli {

struct Command {
  std::string name;
  std::string usage;    // "run [--headless] ..."
  std::string summary;  // one line for --help
  // Receives the arguments after the subcommand name; returns the exit status.
  std::function<int(const std::vector<std::string>& args)> main;
  // What `COMMAND --help` prints below the usage: the arguments and each
  // option explained, one per line ("  --port P   ..."), lines ending in "\n".
  std::string help;
};

// The exit statuses of every command.
enum ExitStatus : int {
  kExitDone = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  kExitInterrupted = 130,
};

// The lines of --help that explain the exit statuses.
extern const char* const kExitStatusHelp;

void RegisterCommand(Command command);
const std::vector<Command>& Commands();

struct Registration {
  explicit Registration(Command command) { RegisterCommand(std::move(command)); }
};

// Thrown for bad command-line arguments; main prints it with the usage line
// and exits with status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace skyloft::cli
