/*
 * Starts the installer on a new pseudo-terminal, gathers what it draws until its side closes, and
 * then waits for it to take its exit status.
 */
#include "terminal_run.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace skyloft::testing {

TerminalResult RunOnTerminal(const std::vector<std::string>& args, int columns, const std::vector<std::string>& env) {
  TerminalResult r;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  // Without a child the defaults go back: status -1 and an empty screen.
  if (pid < 0) return r;
  if (pid == 0) {
    ::unsetenv("COLUMNS");
    ::unsetenv("NO_COLOR");
    ::unsetenv("COLORTERM");
    ::setenv("TERM", "xterm-256color", 1);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::string exe = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer";
    std::vector<char*> argv{exe.data()};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  char buf[4096];
  // Reading comes before waiting, since a child that fills the terminal's buffer would block and
  // never exit.
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      r.screen.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  ::close(master);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A child ended by a signal gives -1, and a failed exec 127.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace skyloft::testing
