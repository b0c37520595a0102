// The commands that need the window and the app: `run`, `demo`, and the
// build's steps `demo-content` and `pack-assets`.
// They run in the window program (skyloft-installer-window); the terminal
// program, which loads no window library, knows their descriptions (for its
// help, man pages, completion and config file) and hands them over to it.
#pragma once

#include "cli/command.h"

namespace skyloft::cli {

CommandSpec RunSpec();
CommandSpec DemoSpec();
CommandSpec DemoContentSpec();
CommandSpec PackAssetsSpec();

}  // namespace skyloft::cli
