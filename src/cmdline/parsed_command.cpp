#include "cmdline/parsed_command.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace skyloft::cmdline {

namespace {

bool IsTrue(const ParsedCommand::Value& v) { return v.text != "false"; }

std::string Dashed(const std::string& name) { return "--" + name; }

bool Excludes(const OptionSpec& a, const OptionSpec& b) {
  return std::find(a.excludes.begin(), a.excludes.end(), b.name) != a.excludes.end() ||
         std::find(b.excludes.begin(), b.excludes.end(), a.name) != b.excludes.end();
}

// The option of `command` that excludes `option` and is set to something
// that counts (a flag turned off excludes nothing).
const OptionSpec* SetExcluder(const CommandSpec& command, const OptionSpec& option, const ParsedCommand& parsed) {
  for (const auto& other : command.options) {
    if (&other == &option || !Excludes(option, other)) continue;
    const auto* v = parsed.Find(other.name);
    if (v && IsTrue(*v)) return &other;
  }
  return nullptr;
}

void CheckValue(const OptionSpec& option, const std::string& value) {
  if (value.empty() && (option.kind == ValueKind::File || option.kind == ValueKind::Folder)) {
    throw UsageError(Dashed(option.name) + " needs " + ValueNeeded(option));
  }
  if (option.kind == ValueKind::Choice &&
      std::find(option.choices.begin(), option.choices.end(), value) == option.choices.end()) {
    std::string list;
    for (const auto& c : option.choices) list += (list.empty() ? "" : ", ") + c;
    throw UsageError(Dashed(option.name) + " takes one of " + list + ", not \"" + value + "\"");
  }
  if (option.check) option.check(value);
}

// A value from the file, read as its option reads it.
std::string FileValue(const ConfigFile& config, const std::string& group, const OptionSpec& option,
                      const ConfigFile::Entry& entry) {
  try {
    if (option.IsFlag()) {
      auto b = ParseBoolean(entry.value);
      if (!b) throw UsageError("is a flag: true or false, not \"" + entry.value + "\"");
      return *b ? "true" : "false";
    }
    CheckValue(option, entry.value);
    return entry.value;
  } catch (const UsageError& e) {
    throw ConfigError(config.Where(entry.line) + "[" + group + "] " + option.name + ": " + e.what());
  }
}

class CommandLineReader {
 public:
  CommandLineReader(const CommandSpec& command, const std::vector<std::string>& args, ParsedCommand& parsed)
      : command_(command), args_(args), parsed_(parsed) {}

  void Read() {
    bool optionsEnd = false;
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& a = args_[i_];
      if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
        parsed_.AddArgument(a);
      } else if (a == "--") {
        optionsEnd = true;
      } else if (a.rfind("--", 0) == 0) {
        ReadLong(a.substr(2));
      } else {
        ReadShort(a);
      }
    }
  }

 private:
  void ReadLong(const std::string& word) {
    const size_t eq = word.find('=');
    const std::string name = word.substr(0, eq);
    std::optional<std::string> inlineValue;
    if (eq != std::string::npos) inlineValue = word.substr(eq + 1);
    const OptionSpec* option = command_.FindOption(name);
    if (!option && name.rfind("no-", 0) == 0) {
      const OptionSpec* flag = command_.FindOption(name.substr(3));
      if (flag && flag->IsFlag()) {
        if (inlineValue) throw UsageError("--" + name + " takes no value");
        Store(*flag, "false", "--" + name);
        return;
      }
    }
    if (!option) throw UsageError("unknown option --" + name);
    if (option->IsFlag()) {
      if (inlineValue) throw UsageError(Dashed(name) + " takes no value");
      Store(*option, "true", Dashed(name));
      return;
    }
    Store(*option, inlineValue ? *inlineValue : NextValue(*option, Dashed(name)), Dashed(name));
  }

  // "-q", "-qc" (flags together), "-o FILE", "-oFILE".
  void ReadShort(const std::string& word) {
    for (size_t k = 1; k < word.size(); ++k) {
      const OptionSpec* option = command_.FindShort(word[k]);
      const std::string shown = std::string("-") + word[k];
      if (!option) throw UsageError("unknown option " + (k == 1 ? word : shown));
      if (option->IsFlag()) {
        Store(*option, "true", shown);
        continue;
      }
      Store(*option, k + 1 < word.size() ? word.substr(k + 1) : NextValue(*option, shown), shown);
      return;
    }
  }

  std::string NextValue(const OptionSpec& option, const std::string& shown) {
    if (i_ + 1 >= args_.size()) throw UsageError(shown + " needs " + ValueNeeded(option));
    return args_[++i_];
  }

  void Store(const OptionSpec& option, const std::string& value, const std::string& shown) {
    if (!option.IsFlag()) CheckValue(option, value);
    const ParsedCommand::Value* before = parsed_.Find(option.name);
    if (option.repeatable && before && before->source == Source::CommandLine) {
      parsed_.Set(option.name, {before->text + "," + value, Source::CommandLine, shown});
      return;
    }
    parsed_.Set(option.name, {value, Source::CommandLine, shown});
  }

  const CommandSpec& command_;
  const std::vector<std::string>& args_;
  ParsedCommand& parsed_;
  size_t i_ = 0;
};

}  // namespace

bool ParsedCommand::Flag(const std::string& name) const {
  const Value* v = Find(name);
  return v && IsTrue(*v);
}

std::optional<std::string> ParsedCommand::Get(const std::string& name) const {
  const Value* v = Find(name);
  if (!v) return std::nullopt;
  return v->text;
}

std::string ParsedCommand::Get(const std::string& name, const std::string& fallback) const {
  const Value* v = Find(name);
  return v ? v->text : fallback;
}

const ParsedCommand::Value* ParsedCommand::Find(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

ParsedCommand ParseCommand(const CommandSpec& command, const std::vector<std::string>& args,
                           const ConfigFile* config, const EnvironmentLookup& environment) {
  ParsedCommand parsed;
  CommandLineReader(command, args, parsed).Read();

  // Options that exclude each other cannot both be given.
  for (const auto& option : command.options) {
    const auto* v = parsed.Find(option.name);
    if (!v || !IsTrue(*v)) continue;
    if (const OptionSpec* other = SetExcluder(command, option, parsed)) {
      if (&option < other) {
        throw UsageError(Dashed(option.name) + " and " + Dashed(other->name) + " exclude each other");
      }
    }
  }

  // What the command line leaves unset: the environment, then the file. A
  // value that an option given more strongly excludes is left out.
  auto lookup = environment ? environment : [](const char* name) -> const char* { return std::getenv(name); };
  for (const auto& option : command.options) {
    if (option.environment.empty() || parsed.Has(option.name)) continue;
    const char* value = lookup(option.environment.c_str());
    if (!value || !*value || SetExcluder(command, option, parsed)) continue;
    try {
      CheckValue(option, value);
    } catch (const UsageError& e) {
      throw UsageError(std::string("$") + option.environment + ": " + e.what());
    }
    parsed.Set(option.name, {value, Source::Environment, "$" + option.environment});
  }
  if (!config || command.buildStep) return parsed;
  for (const auto& option : command.options) {
    if (!option.inConfigFile || parsed.Has(option.name)) continue;
    // The command's own group wins over a shared one.
    std::vector<std::string> groups = {command.name};
    if (!option.sharedGroup.empty()) groups.push_back(option.sharedGroup);
    for (const auto& group : groups) {
      auto entry = config->Find(group, option.name);
      if (!entry) continue;
      const std::string value = FileValue(*config, group, option, *entry);
      if (const OptionSpec* other = SetExcluder(command, option, parsed); other && value != "false") {
        const auto* stronger = parsed.Find(other->name);
        if (stronger->source == Source::ConfigFile) {
          throw ConfigError(config->Where(entry->line) + option.name + " and " + other->name +
                            " exclude each other (the other is at " + stronger->origin + ")");
        }
        break;
      }
      parsed.Set(option.name, {value, Source::ConfigFile, config->Location(entry->line)});
      break;
    }
  }
  return parsed;
}

std::vector<std::string> ConfigGroups(const std::vector<const CommandSpec*>& commands) {
  std::vector<std::string> groups;
  auto add = [&](const std::string& g) {
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  };
  for (const auto* c : commands) {
    if (c->buildStep) continue;
    add(c->name);
    for (const auto& o : c->options) {
      if (!o.sharedGroup.empty() && o.inConfigFile) add(o.sharedGroup);
    }
  }
  return groups;
}

void CheckConfigFile(const ConfigFile& config, const std::vector<const CommandSpec*>& commands) {
  const std::vector<std::string> known = ConfigGroups(commands);
  for (const auto& group : config.Groups()) {
    if (std::find(known.begin(), known.end(), group) == known.end()) {
      std::string list;
      for (const auto& g : known) list += (list.empty() ? "" : ", ") + ("[" + g + "]");
      throw ConfigError(config.Where(config.GroupLine(group)) + "unknown group [" + group + "] (the groups are " +
                        list + ")");
    }
    for (const auto& key : config.Keys(group)) {
      // The option the key sets: of the command named by the group, or of
      // any command that shares the group.
      const OptionSpec* option = nullptr;
      for (const auto* c : commands) {
        if (c->buildStep) continue;
        for (const auto& o : c->options) {
          if (o.name == key && o.inConfigFile && (c->name == group || o.sharedGroup == group)) option = &o;
        }
      }
      auto entry = config.Find(group, key);
      if (!option) {
        throw ConfigError(config.Where(entry->line) + "unknown key \"" + key + "\" in [" + group + "]");
      }
      FileValue(config, group, *option, *entry);
    }
  }
}

}  // namespace skyloft::cmdline
