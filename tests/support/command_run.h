// Running the built executable (or any shell command) the way a person would,
// for the tests that check the command line end to end.
#pragma once

#include <string>
#include <vector>

namespace skyloft::testing {

struct CommandResult {
  int status = -1;     // the exit status; -1 when the command did not exit normally
  std::string output;  // what it printed on its standard output
};

// Runs `command` through the shell and collects its standard output (add
// " 2>&1" to the command to collect standard error too).
CommandResult RunCommand(const std::string& command);

// The path of the built skyloft-installer, quoted for the shell.
std::string InstallerCommand();

// The lines of a text file, without their line ends; none when it is missing.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace skyloft::testing
