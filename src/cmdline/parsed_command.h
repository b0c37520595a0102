// Reads a command's arguments against its description: "--opt value",
// "--opt=value", "-q", "--no-FLAG", "--" before arguments that start with a
// dash. What the command line leaves unset comes from the environment, then
// from the config file, each value remembering where it came from.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/command_spec.h"
#include "cmdline/config_file.h"

namespace skyloft::cmdline {

// Where a value came from, weakest first.
enum class Source { ConfigFile, Environment, CommandLine };

class ParsedCommand {
 public:
  struct Value {
    std::string text;  // a flag's is "true" or "false"
    Source source = Source::CommandLine;
    std::string origin;  // "--server", "$SKYLOFT_ADB", "FILE:LINE"
  };

  // Whether the option has a value; a flag turned off has one too.
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // A flag's value; false when unset.
  bool Flag(const std::string& name) const;
  std::optional<std::string> Get(const std::string& name) const;
  std::string Get(const std::string& name, const std::string& fallback) const;
  const Value* Find(const std::string& name) const;
  const std::vector<std::string>& Arguments() const { return arguments_; }

  void Set(const std::string& name, Value value) { values_[name] = std::move(value); }
  void AddArgument(std::string word) { arguments_.push_back(std::move(word)); }

 private:
  std::map<std::string, Value> values_;
  std::vector<std::string> arguments_;
};

// Looks up an environment variable; nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Throws UsageError for a bad command line and ConfigError for a bad value
// in the file. `config` may be null (no file).
ParsedCommand ParseCommand(const CommandSpec& command, const std::vector<std::string>& args,
                           const ConfigFile* config = nullptr, const EnvironmentLookup& environment = nullptr);

// Checks every group and key of the file against the commands that read it,
// and each value as its option would: throws ConfigError naming the line.
void CheckConfigFile(const ConfigFile& config, const std::vector<const CommandSpec*>& commands);

// The groups the file may hold: one per command that reads it, and the
// shared ones its options name.
std::vector<std::string> ConfigGroups(const std::vector<const CommandSpec*>& commands);

}  // namespace skyloft::cmdline
