// The texts a person reads in the terminal, made from the commands'
// descriptions: the usage lines, `COMMAND --help` and the program's --help.
// Every line fits 80 columns.
#pragma once

#include <string>
#include <vector>

#include "cmdline/command_spec.h"

namespace skyloft::cmdline {

inline constexpr const char* kProgram = "skyloft-installer";
inline constexpr size_t kHelpWidth = 79;

// "usage: skyloft-installer fetch URL FILE [--stats] ...", one line per form
// of the arguments, wrapped under the command's name.
std::string UsageText(const CommandSpec& command);

// The option as the help lists it: "--server URL", "--quiet, -q".
std::string OptionLabel(const OptionSpec& option);

// The arguments of one form as the usage shows them: "write KIND OUT.data".
std::string FormText(const std::vector<ArgumentSpec>& form);

// The whole of `COMMAND --help`. `configPath` is where this user's config
// file is (empty: none can be found).
std::string CommandHelp(const CommandSpec& command, const std::string& configPath);

// The program's --help: every command with its summary.
std::string ProgramHelp(const std::vector<const CommandSpec*>& commands, const std::string& version,
                        const std::string& configPath);

// Fills `text` into lines of at most `width` columns, each starting with
// `indent` spaces; the first line's start is taken to be at column `used`
// already (for text that follows a label). Newlines in `text` are kept.
std::string Wrap(const std::string& text, size_t indent, size_t used, size_t width = kHelpWidth);

}  // namespace skyloft::cmdline
