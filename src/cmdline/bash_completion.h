// The bash completion of the program, made from the commands' descriptions:
// the commands, each command's options, and files, folders or fixed words
// where an option's value or an argument takes them.
#pragma once

#include <string>
#include <vector>

#include "cmdline/command_spec.h"

namespace skyloft::cmdline {

std::string BashCompletion(const std::vector<const CommandSpec*>& commands);

}  // namespace skyloft::cmdline
