// Reading a command line against a command's description, and the values
// the command line leaves to the environment and the config file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmdline/command_spec.h"
#include "cmdline/config_file.h"
#include "cmdline/parsed_command.h"

namespace {

using namespace skyloft::cmdline;

// A small command with a flag of each kind, a checked value, an exclusion,
// a short option, a shared group and an environment variable.
CommandSpec Fixture() {
  CommandSpec c{.name = "go", .summary = "go somewhere"};
  c.options = {
      {.name = "quiet", .shortName = 'q', .help = "say nothing"},
      {.name = "continue", .shortName = 'c', .help = "resume"},
      {.name = "out", .shortName = 'o', .kind = ValueKind::File, .valueName = "FILE", .help = "where"},
      {.name = "device", .kind = ValueKind::Folder, .valueName = "DIR", .help = "simulated", .excludes = {"adb"}},
      {.name = "adb", .help = "real"},
      {.name = "tool", .kind = ValueKind::Text, .valueName = "P", .help = "the tool", .sharedGroup = "adb",
       .environment = "GO_TOOL"},
      {.name = "app", .kind = ValueKind::Text, .valueName = "ID", .help = "an app", .sharedGroup = "adb"},
      {.name = "colour", .kind = ValueKind::Choice, .valueName = "C", .help = "a colour", .choices = {"red", "blue"}},
  };
  OptionSpec count{.name = "count", .kind = ValueKind::Number, .valueName = "N", .help = "how many"};
  count.check = [](const std::string& v) {
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
      throw UsageError("--count needs a number, not \"" + v + "\"");
    }
  };
  c.options.push_back(count);
  return c;
}

EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(ParsedCommand, ReadsEachWayOfWritingAnOption) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> values;
    std::vector<std::string> arguments;
  } cases[] = {
      {{"--out", "f"}, {{"out", "f"}}, {}},
      {{"--out=f=g"}, {{"out", "f=g"}}, {}},
      {{"-o", "f", "x"}, {{"out", "f"}}, {"x"}},
      {{"-of"}, {{"out", "f"}}, {}},
      {{"-qc"}, {{"quiet", "true"}, {"continue", "true"}}, {}},
      {{"-qof"}, {{"quiet", "true"}, {"out", "f"}}, {}},
      {{"--quiet", "--no-quiet"}, {{"quiet", "false"}}, {}},
      {{"a", "-", "--count", "3", "b"}, {{"count", "3"}}, {"a", "-", "b"}},
      {{"--", "--quiet", "-x"}, {}, {"--quiet", "-x"}},
      {{"--out", "--quiet"}, {{"out", "--quiet"}}, {}},  // a value may start with a dash
      {{"--colour=blue"}, {{"colour", "blue"}}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    ParsedCommand p = ParseCommand(Fixture(), c.args, nullptr, Env({}));
    for (const auto& [name, value] : c.values) {
      ASSERT_TRUE(p.Has(name)) << shown << name;
      EXPECT_EQ(p.Get(name, "?"), value) << shown << name;
      EXPECT_EQ(p.Find(name)->source, Source::CommandLine) << shown;
    }
    for (const auto& o : Fixture().options) {
      if (!c.values.count(o.name)) {
        EXPECT_FALSE(p.Has(o.name)) << shown << o.name;
      }
    }
    EXPECT_EQ(p.Arguments(), c.arguments) << shown;
  }
}

TEST(ParsedCommand, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-z"}, "unknown option -z"},
      {{"-qz"}, "unknown option -z"},
      {{"--out"}, "--out needs a file"},
      {{"-o"}, "-o needs a file"},
      {{"--out="}, "--out needs a file"},
      {{"--device", ""}, "--device needs a folder"},
      {{"--count"}, "--count needs a value"},
      {{"--count", "many"}, "--count needs a number, not \"many\""},
      {{"--count=many"}, "--count needs a number, not \"many\""},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--no-quiet=1"}, "--no-quiet takes no value"},
      {{"--no-out"}, "unknown option --no-out"},
      {{"--colour", "green"}, "--colour takes one of red, blue, not \"green\""},
      {{"--adb", "--device", "d"}, "--device and --adb exclude each other"},
  };
  for (const auto& c : cases) {
    try {
      ParseCommand(Fixture(), c.args, nullptr, Env({}));
      ADD_FAILURE() << c.message << ": no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A flag turned off excludes nothing.
  EXPECT_EQ(ParseCommand(Fixture(), {"--no-adb", "--device", "d"}, nullptr, Env({})).Get("device", ""), "d");
}

TEST(ParsedCommand, CommandLineBeatsEnvironmentBeatsFile) {
  ConfigFile config = ConfigFile::Parse(
      "# defaults\n"
      "[go]\n"
      "quiet=true\n"
      "tool=from-file\n"
      "count=7\n"
      "\n"
      "[adb]\n"
      "app=com.shared\n"
      "tool=shared-tool\n",
      "/home/u/config.ini");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string option, value;
    Source source;
  } cases[] = {
      {{}, {}, "tool", "from-file", Source::ConfigFile},  // the command's own group beats the shared one
      {{}, {{"GO_TOOL", "from-env"}}, "tool", "from-env", Source::Environment},
      {{"--tool", "typed"}, {{"GO_TOOL", "from-env"}}, "tool", "typed", Source::CommandLine},
      {{}, {{"GO_TOOL", ""}}, "tool", "from-file", Source::ConfigFile},  // set but empty: unset
      {{}, {}, "app", "com.shared", Source::ConfigFile},
      {{}, {}, "count", "7", Source::ConfigFile},
      {{"--count=8"}, {}, "count", "8", Source::CommandLine},
      {{}, {}, "quiet", "true", Source::ConfigFile},
      {{"--no-quiet"}, {}, "quiet", "false", Source::CommandLine},
  };
  for (const auto& c : cases) {
    ParsedCommand p = ParseCommand(Fixture(), c.args, &config, Env(c.env));
    ASSERT_TRUE(p.Has(c.option)) << c.option;
    EXPECT_EQ(p.Get(c.option, ""), c.value) << c.option;
    EXPECT_EQ(p.Find(c.option)->source, c.source) << c.option << " = " << c.value;
  }
  ParsedCommand p = ParseCommand(Fixture(), {}, &config, Env({}));
  EXPECT_EQ(p.Find("count")->origin, "/home/u/config.ini:5");
  EXPECT_FALSE(p.Flag("adb"));
}

TEST(ParsedCommand, AnOptionGivenPutsAsideTheFilesOptionItExcludes) {
  ConfigFile config = ConfigFile::Parse("[go]\nadb=true\n", "c.ini");
  ParsedCommand simulated = ParseCommand(Fixture(), {"--device", "d"}, &config, Env({}));
  EXPECT_FALSE(simulated.Flag("adb"));
  EXPECT_EQ(simulated.Get("device", ""), "d");
  EXPECT_TRUE(ParseCommand(Fixture(), {}, &config, Env({})).Flag("adb"));

  // Both in the file: the file contradicts itself.
  ConfigFile both = ConfigFile::Parse("[go]\nadb=true\ndevice=/d\n", "c.ini");
  try {
    ParseCommand(Fixture(), {}, &both, Env({}));
    ADD_FAILURE() << "no error";
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("c.ini:"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("exclude each other"), std::string::npos) << e.what();
  }
  // ... unless the command line settles it.
  EXPECT_FALSE(ParseCommand(Fixture(), {"--no-adb"}, &both, Env({})).Flag("adb"));
}

TEST(ConfigFile, ErrorsNameTheFileAndTheLine) {
  const std::vector<const CommandSpec*> commands = {new CommandSpec(Fixture())};
  struct Case {
    std::string text, says;
  } cases[] = {
      {"[go]\nquiet=true\n\n[went]\nx=1\n", "c.ini:4: unknown group [went] (the groups are [go], [adb])"},
      {"[go]\nquiet=true\nloud=true\n", "c.ini:3: unknown key \"loud\" in [go]"},
      {"[adb]\nquiet=true\n", "c.ini:2: unknown key \"quiet\" in [adb]"},
      {"[go]\n# why\nquiet=yes\n", "c.ini:3: [go] quiet: is a flag: true or false, not \"yes\""},
      {"[go]\n\ncount = many\n", "c.ini:3: [go] count: --count needs a number, not \"many\""},
      {"[go]\ncolour=green\n", "c.ini:2: [go] colour: --colour takes one of red, blue"},
      {"[go]\nquiet=true\nthis is not a key\n", "c.ini:3: "},
      {"quiet=true\n[go]\n", "c.ini:1: "},
  };
  for (const auto& c : cases) {
    try {
      ConfigFile config = ConfigFile::Parse(c.text, "c.ini");
      CheckConfigFile(config, commands);
      ADD_FAILURE() << c.text << ": no error";
    } catch (const ConfigError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << c.text << "\n" << e.what();
    }
  }
  EXPECT_NO_THROW(CheckConfigFile(ConfigFile::Parse("[go]\nquiet=false\n[adb]\napp=x\n", "c.ini"), commands));
  delete commands[0];
}

TEST(ConfigFile, AMissingFileIsNoConfigAndAFolderIsAnError) {
  ConfigFile none = ConfigFile::Load("/nonexistent-skyloft/config.ini");
  EXPECT_FALSE(none.Loaded());
  EXPECT_TRUE(none.Groups().empty());
  EXPECT_THROW(ConfigFile::Load("/"), ConfigError);
}

TEST(ConfigFile, ValuesAreReadAsGLibReadsStrings) {
  ConfigFile config = ConfigFile::Parse("[go]\nout=  /tmp/with space\\tand tab\napp=a\napp=b\n", "c.ini");
  EXPECT_EQ(config.Find("go", "out")->value, "/tmp/with space\tand tab");
  // A key written twice: the last one, and its line.
  EXPECT_EQ(config.Find("go", "app")->value, "b");
  EXPECT_EQ(config.Find("go", "app")->line, 4);
  EXPECT_EQ(config.Keys("go").size(), 2u);
}

}  // namespace
