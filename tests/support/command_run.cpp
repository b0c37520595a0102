/*
 * Runs shell commands for tests and splits text files into lines.
 */
#include "support/command_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "engine/io/file_system.h"

namespace skyloft::testing {

CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    r.output = "cannot start " + command;
    return r;
  }
  // Output is read to its end before pclose waits, so a command that prints more than the pipe
  // holds does not block.
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string InstallerCommand() { return "'" + std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer'"; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!engine::fs::FileExists(path)) return lines;
  std::string text = engine::fs::ReadAllText(path);
  size_t from = 0;
  // A final newline adds no empty line, but blank lines in between are kept: a, two newlines and b
  // give three entries.
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

}  // namespace skyloft::testing
