// In the terminal program: `run`, `demo` and the build's steps go on in the window
// program, which holds the app, its window and the libraries they load. The
// terminal program checks the command line first (so its errors are the
// same), then becomes the window program with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "cli/command.h"
#include "cli/program_data.h"
#include "cli/window_commands.h"

namespace skyloft::cli {

namespace {

int HandOver(const ParsedCommand&) {
  const std::string program = WindowProgramPath();
  std::vector<std::string> argv = {program};
  const auto& args = ProgramArguments();
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(program.c_str(), raw.data());
  throw std::runtime_error("cannot start the window program " + program + ": " + std::strerror(errno));
}

Registration run({RunSpec(), HandOver});
Registration demo({DemoSpec(), HandOver});
Registration demoContent({DemoContentSpec(), HandOver});
Registration packAssets({PackAssetsSpec(), HandOver});

}  // namespace
}  // namespace skyloft::cli
