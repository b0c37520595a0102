// Runs the built executable on a pseudo-terminal of a given size, as a person
// at a terminal would, and collects everything it draws there.
#pragma once

#include <string>
#include <vector>

namespace skyloft::testing {

struct TerminalResult {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string screen;  // everything written to the terminal, escapes and all
};

// `args` after the executable's path; `env` entries "NAME=value" added to the
// environment (TERM=xterm-256color unless given).
TerminalResult RunOnTerminal(const std::vector<std::string>& args, int columns,
                             const std::vector<std::string>& env = {});

}  // namespace skyloft::testing
