#include "cli/hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "cli/program_data.h"

namespace skyloft::cli {

int HandOver(const std::string& name) {
  const std::string program = HelperProgramPath(name);
  std::vector<std::string> argv = {program};
  const auto& args = ProgramArguments();
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(program.c_str(), raw.data());
  throw std::runtime_error("cannot start " + program + ": " + std::strerror(errno));
}

}  // namespace skyloft::cli
