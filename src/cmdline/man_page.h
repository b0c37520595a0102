// The man pages, in roff: skyloft-installer(1) for the program and one page
// per command (skyloft-installer-run(1) ...), made from the same
// descriptions as --help.
#pragma once

#include <string>
#include <vector>

#include "cmdline/command_spec.h"

namespace skyloft::cmdline {

// "skyloft-installer-run"
std::string ManPageName(const CommandSpec& command);

std::string CommandManPage(const CommandSpec& command, const std::string& version);
std::string ProgramManPage(const std::vector<const CommandSpec*>& commands, const std::string& version);

// Text made safe for roff: backslashes, dashes, and a dot or quote that
// would start a request at the start of a line.
std::string RoffText(const std::string& text);

}  // namespace skyloft::cmdline
