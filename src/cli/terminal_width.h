// The width of the terminal a command draws on, for progress lines and
// tables that must not wrap.
#pragma once

namespace skyloft::cli {

// The columns of the terminal on `fd`: the terminal's own, else $COLUMNS,
// else 80.
int TerminalColumns(int fd);

}  // namespace skyloft::cli
