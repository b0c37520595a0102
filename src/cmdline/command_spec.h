// The one description of a command: its options, the forms of its arguments
// and its texts. The parser, the usage line, --help, the man pages and the
// bash completion are all made from it, so they cannot disagree.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace skyloft::cmdline {

// What a value is, for the messages and for the completion.
enum class ValueKind {
  Flag,    // no value: given or not (--no-NAME turns it off)
  Text,
  Number,
  File,
  Folder,
  Url,
  Choice,  // one of `choices`
};

// Thrown for bad command-line arguments: the message says what is wrong.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name{};          // the long name without its dashes: "server"
  char shortName = 0;        // 'q' for -q; 0: none
  ValueKind kind = ValueKind::Flag;
  std::string valueName{};     // "URL", "SECONDS"; empty for a flag
  std::string help{};          // one paragraph, wrapped where it is shown
  std::string section{};       // the heading it is listed under; empty: "options"
  // The config file's group that several commands share ("adb"); empty: the
  // command's own group only.
  std::string sharedGroup{};
  std::string environment{};   // a variable that stands in for it, between file and command line
  std::vector<std::string> excludes{};  // long names of options that cannot go with it
  std::vector<std::string> choices{};   // for ValueKind::Choice
  // Throws UsageError when the value is not one this option takes; the
  // message names the option as "--NAME".
  std::function<void(const std::string& value)> check{};
  bool inConfigFile = true;  // false: only on the command line
  // Given again on the command line, its values add up, joined by ",".
  bool repeatable = false;

  bool IsFlag() const { return kind == ValueKind::Flag; }
};

// One word of a command's arguments.
struct ArgumentSpec {
  std::string name{};  // "URL", or the word itself for a keyword
  ValueKind kind = ValueKind::Text;
  bool keyword = false;             // typed as it is ("dump")
  std::vector<std::string> choices{}; // for ValueKind::Choice
  std::string help{};                 // empty: not listed under "arguments"
  // The long name of the option whose value this word follows ("pair" for
  // --pair HOST:PORT CODE): the form is shown as that option, its value and
  // the word, and the option is shown in no other form.
  std::string withOption{};
};

struct CommandSpec {
  std::string name{};
  std::string summary{};  // one sentence, no full stop
  std::vector<OptionSpec> options{};
  // Each form the arguments may take (most commands have one); none: the
  // command takes options only.
  std::vector<std::vector<ArgumentSpec>> forms{};
  // Paragraphs shown after the options, separated by blank lines.
  std::string description{};
  // Exit statuses beyond the common ones (0, 1, 2, 130), or instead of them
  // when `ownExitStatuses` is set.
  std::vector<std::pair<int, std::string>> exitStatuses{};
  bool ownExitStatuses = false;
  // A step of the build (packing assets, writing the docs): reads no config
  // file.
  bool buildStep = false;

  const OptionSpec* FindOption(const std::string& longName) const;
  const OptionSpec* FindShort(char shortName) const;
};

// The option a form is shown with (its words follow the option's value);
// empty: none.
std::string FormOption(const std::vector<ArgumentSpec>& form);

// The options shown in brackets beside a form: all but those a form is
// shown with, and beside such a form none that exclude its option.
std::vector<const OptionSpec*> BracketedOptions(const CommandSpec& command, const std::vector<ArgumentSpec>& form);

// The common exit statuses of every command.
std::vector<std::pair<int, std::string>> ExitStatuses(const CommandSpec& command);

// What kind of value a missing or empty value needed: "a file", "a value".
std::string ValueNeeded(const OptionSpec& option);

}  // namespace skyloft::cmdline
