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
