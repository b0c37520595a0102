// Every command answers --help and -h with its usage, each of its options
// explained and the exit statuses, and exits 0.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_run.h"

namespace {

using skyloft::testing::InstallerCommand;
using skyloft::testing::RunCommand;

TEST(CommandHelp, EveryCommandExplainsEachOptionOfItsUsage) {
  // The command names as the main help lists them ("  NAME ...").
  auto main = RunCommand(InstallerCommand() + " --help");
  ASSERT_EQ(main.status, 0);
  EXPECT_NE(main.output.find("130  interrupted"), std::string::npos) << main.output;
  {
    std::istringstream lines(main.output);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  std::set<std::string> names;
  std::regex listed(R"(\n  ([a-z][a-z-]*) )");
  for (std::sregex_iterator it(main.output.begin(), main.output.end(), listed), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  for (const char* expected : {"run", "demo", "fetch", "serve", "data", "pack-assets"}) {
    EXPECT_TRUE(names.count(expected)) << expected << " is not listed:\n" << main.output;
  }
  for (const auto& name : names) {
    for (const char* flag : {"--help", "-h"}) {
      auto r = RunCommand(InstallerCommand() + " " + name + " " + flag + " 2>&1");
      EXPECT_EQ(r.status, 0) << name << " " << flag << "\n" << r.output;
      const std::string usage = "usage: skyloft-installer " + name;
      ASSERT_EQ(r.output.rfind(usage, 0), 0u) << name << " " << flag << "\n" << r.output;
      EXPECT_NE(r.output.find("exit status:"), std::string::npos) << name;
      // Every line fits a terminal of 80 columns.
      std::istringstream lines(r.output);
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << name << ": " << line;
      // Each option of the usage lines (wrapped, and one per form) is
      // explained on a line of its own below.
      const std::string usageLine = r.output.substr(0, r.output.find("\n\n"));
      const std::string body = r.output.substr(usageLine.size());
      std::regex option(R"(--[a-z][a-z-]*)");
      for (std::sregex_iterator it(usageLine.begin(), usageLine.end(), option), end; it != end; ++it) {
        EXPECT_NE(body.find("\n  " + it->str()), std::string::npos)
            << name << ": " << it->str() << " is not explained\n" << r.output;
      }
    }
  }
}

TEST(CommandHelp, WrongUsageNamesTheCommandAndPointsToItsHelp) {
  // Wrong usage ends with status 2. The last case begins with the letters of a real option,
  // --script, and must still be refused: an option has to match as a whole.
  struct Case {
    std::string args, says;
  } cases[] = {
      {"fetch http://127.0.0.1:9/a b c", "skyloft-installer fetch: unexpected argument \"c\""},
      {"fetch http://127.0.0.1:9/a", "skyloft-installer fetch: needs a file"},
      {"fetch --bogus", "skyloft-installer fetch: unknown option --bogus"},
      {"demo extra", "skyloft-installer demo: unexpected argument \"extra\""},
      {"run --script", "skyloft-installer run: --script needs a file"},
      {"run --script-when-headless x", "skyloft-installer run: unknown option --script-when-headless"},
  };
  for (const auto& c : cases) {
    auto r = RunCommand(InstallerCommand() + " " + c.args + " 2>&1");
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find("--help"), std::string::npos) << c.args << "\n" << r.output;
  }
}

// The option names of a command's --help: the long ones of its usage lines
// and the short form each has ("--quiet, -q").
struct HelpOptions {
  std::set<std::string> names;               // "--quiet", "-q", ...
  std::map<std::string, std::string> shortOf;  // "--quiet" -> "-q"
};

HelpOptions OptionsOf(const std::string& command) {
  HelpOptions o;
  auto r = RunCommand(InstallerCommand() + " " + command + " --help");
  EXPECT_EQ(r.status, 0) << command;
  const std::string usage = r.output.substr(0, r.output.find("\n\n"));
  std::regex longName(R"(--[a-z][a-z-]*)");
  for (std::sregex_iterator it(usage.begin(), usage.end(), longName), end; it != end; ++it) o.names.insert(it->str());
  std::regex withShort(R"(\n  (--[a-z][a-z-]*)(?: [A-Z.,]+)?, (-[a-zA-Z]))");
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), withShort), end; it != end; ++it) {
    o.shortOf[(*it)[1]] = (*it)[2];
    o.names.insert((*it)[2]);
  }
  return o;
}

bool Mentions(const std::string& text, const std::string& option) {
  return std::regex_search(text, std::regex("(^|[^a-zA-Z-])" + option + "($|[^a-zA-Z-])"));
}

// The README's command lines: code lines "    build/skyloft-installer CMD ..."
// with the lines indented under them, and `skyloft-installer CMD ...` spans.
std::vector<std::pair<std::string, std::string>> ReadmeCommandLines(const std::string& readme) {
  std::vector<std::pair<std::string, std::string>> found;
  std::istringstream lines(readme);
  std::regex codeLine(R"(^( {4,})build/skyloft-installer ([a-z][a-z-]*)(.*)$)");
  std::string line, command, args;
  size_t indent = 0;
  auto flush = [&] {
    if (!command.empty()) found.emplace_back(command, args);
    command.clear();
  };
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, codeLine)) {
      flush();
      indent = m[1].length();
      command = m[2];
      args = m[3];
    } else if (!command.empty() && line.size() > indent + 1 && line.find_first_not_of(' ') > indent) {
      args += " " + line;
    } else {
      flush();
    }
  }
  flush();
  std::regex span(R"(`(?:build/)?skyloft-installer ([a-z][a-z-]*)([^`]*)`)");
  for (std::sregex_iterator it(readme.begin(), readme.end(), span), end; it != end; ++it) {
    found.emplace_back((*it)[1], (*it)[2]);
  }
  return found;
}

TEST(CommandHelp, TheReadmeNamesEachOptionOfTheUsersCommandsAndNoOtherOption) {
  std::ifstream in(std::string(SKYLOFT_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "no README.md";
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The build's own steps (demo-content, pack-assets, write-docs) are
  // described by their --help alone.
  std::map<std::string, HelpOptions> commands;
  for (const char* name : {"run", "demo", "serve", "fetch", "check-server", "data", "devices", "fleet"}) {
    commands[name] = OptionsOf(name);
  }
  for (const auto& [name, options] : commands) {
    for (const auto& option : options.names) {
      if (option.rfind("--", 0) != 0) continue;
      auto shortForm = options.shortOf.find(option);
      EXPECT_TRUE(Mentions(readme, option) ||
                  (shortForm != options.shortOf.end() && Mentions(readme, "`" + shortForm->second)))
          << "README.md does not mention " << name << " " << option;
    }
  }
  std::regex anyOption(R"((^|[ \[`(])(--?[a-zA-Z][a-z-]*))");
  for (const auto& [name, args] : ReadmeCommandLines(readme)) {
    auto known = commands.find(name);
    if (known == commands.end()) continue;
    for (std::sregex_iterator it(args.begin(), args.end(), anyOption), end; it != end; ++it) {
      std::string option = (*it)[2];
      if (option == "--help" || option == "-h" || option == "--") continue;
      if (option.rfind("--no-", 0) == 0 && known->second.names.count("--" + option.substr(5))) continue;
      EXPECT_TRUE(known->second.names.count(option))
          << "README.md: skyloft-installer " << name << args << "\n  " << option << " is no option of " << name;
    }
  }
}

}  // namespace
