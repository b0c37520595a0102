#include "cmdline/command_spec.h"

#include <algorithm>

namespace skyloft::cmdline {

const OptionSpec* CommandSpec::FindOption(const std::string& longName) const {
  for (const auto& o : options) {
    if (o.name == longName) return &o;
  }
  return nullptr;
}

const OptionSpec* CommandSpec::FindShort(char shortName) const {
  for (const auto& o : options) {
    if (o.shortName != 0 && o.shortName == shortName) return &o;
  }
  return nullptr;
}

std::vector<std::pair<int, std::string>> ExitStatuses(const CommandSpec& command) {
  std::vector<std::pair<int, std::string>> statuses;
  if (!command.ownExitStatuses) {
    statuses = {{0, "done"},
                {1, "failed (the message says what and where)"},
                {2, "wrong usage (a bad option or argument)"},
                {130, "interrupted (Ctrl-C)"}};
  }
  for (const auto& s : command.exitStatuses) {
    bool replaced = false;
    for (auto& existing : statuses) {
      if (existing.first == s.first) {
        existing.second = s.second;
        replaced = true;
      }
    }
    if (!replaced) statuses.push_back(s);
  }
  std::stable_sort(statuses.begin(), statuses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return statuses;
}

std::string FormOption(const std::vector<ArgumentSpec>& form) {
  for (const auto& a : form) {
    if (!a.withOption.empty()) return a.withOption;
  }
  return {};
}

std::vector<const OptionSpec*> BracketedOptions(const CommandSpec& command, const std::vector<ArgumentSpec>& form) {
  const OptionSpec* own = command.FindOption(FormOption(form));
  auto excluded = [](const OptionSpec& a, const OptionSpec& b) {
    return std::find(a.excludes.begin(), a.excludes.end(), b.name) != a.excludes.end() ||
           std::find(b.excludes.begin(), b.excludes.end(), a.name) != b.excludes.end();
  };
  std::vector<const OptionSpec*> shown;
  for (const auto& o : command.options) {
    bool ownsAForm = false;
    for (const auto& f : command.forms) ownsAForm = ownsAForm || FormOption(f) == o.name;
    if (!ownsAForm && !(own && excluded(o, *own))) shown.push_back(&o);
  }
  return shown;
}

std::string ValueNeeded(const OptionSpec& option) {
  switch (option.kind) {
    case ValueKind::File:
      return "a file";
    case ValueKind::Folder:
      return "a folder";
    case ValueKind::Url:
      return "an address";
    default:
      return "a value";
  }
}

}  // namespace skyloft::cmdline
