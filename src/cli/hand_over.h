// Hands a command over to the program that runs it (handed_over_commands.h):
// the command line is checked here first, so its errors are the same, then
// this process becomes that program with the same arguments.
#pragma once

#include <string>

#include "cli/command.h"

namespace skyloft::cli {

// Does not return when the program starts; throws when it cannot.
int HandOver(const std::string& program);

}  // namespace skyloft::cli
