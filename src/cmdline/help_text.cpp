#include "cmdline/help_text.h"

#include <sstream>

namespace skyloft::cmdline {

namespace {

constexpr size_t kLabelColumn = 2;
constexpr size_t kTextColumn = 22;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A bracketed option of the usage stays on one line: its inner spaces are
// held by a mark that Wrap does not break at.
constexpr char kHeldSpace = '\x01';

std::string UsageOption(const OptionSpec& o) {
  return o.IsFlag() ? "[--" + o.name + "]" : "[--" + o.name + kHeldSpace + o.valueName + "]";
}

// Label and text in two columns; a label too wide for its column puts the
// text on the next line.
std::string Row(const std::string& label, const std::string& text) {
  std::string row = std::string(kLabelColumn, ' ') + label;
  if (text.empty()) return row + "\n";
  if (row.size() + 2 <= kTextColumn) {
    row += std::string(kTextColumn - row.size(), ' ');
    return row + Wrap(text, kTextColumn, kTextColumn);
  }
  return row + "\n" + std::string(kTextColumn, ' ') + Wrap(text, kTextColumn, kTextColumn);
}

std::string Released(std::string s) {
  for (char& c : s) {
    if (c == kHeldSpace) c = ' ';
  }
  return s;
}

// Whether any option of the command can be given in the config file.
bool InConfigFile(const CommandSpec& command) {
  for (const auto& o : command.options) {
    if (o.inConfigFile) return true;
  }
  return false;
}

// Keys of the command's own options as the config file holds them: one
// with a value and one flag, where it has them ("server=URL, headless=true").
std::string ConfigExample(const CommandSpec& command) {
  const OptionSpec* valued = nullptr;
  const OptionSpec* flag = nullptr;
  for (const auto& o : command.options) {
    if (!o.inConfigFile) continue;
    if (o.IsFlag() && !flag) flag = &o;
    if (!o.IsFlag() && !valued) valued = &o;
  }
  std::string example;
  if (valued) example = valued->name + "=" + valued->valueName;
  if (flag) example += (example.empty() ? "" : ", ") + flag->name + "=true";
  return example;
}

std::string ExitStatusText(const CommandSpec* command) {
  std::string out = "exit status:\n";
  CommandSpec common;
  for (const auto& [status, meaning] : ExitStatuses(command ? *command : common)) {
    std::string label = std::to_string(status);
    label += std::string(label.size() < 5 ? 5 - label.size() : 1, ' ');
    out += "  " + label + Wrap(meaning, 7, 7);
  }
  return out;
}

}  // namespace

std::string Wrap(const std::string& text, size_t indent, size_t used, size_t width) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  size_t column = used;
  bool first = true;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      out += "\n";
      first = false;
      continue;
    }
    if (!first) {
      out += std::string(indent, ' ');
      column = indent;
    }
    first = false;
    const auto words = Words(line);
    bool lineStart = true;
    for (const auto& w : words) {
      if (!lineStart && column + 1 + w.size() > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
        lineStart = true;
      }
      if (!lineStart) {
        out += ' ';
        ++column;
      }
      out += w;
      column += w.size();
      lineStart = false;
    }
    out += "\n";
  }
  if (out.empty()) out = "\n";
  return out;
}

std::string OptionLabel(const OptionSpec& o) {
  std::string label = "--" + o.name;
  if (!o.IsFlag()) label += " " + o.valueName;
  if (o.shortName) label += std::string(", -") + o.shortName;
  return label;
}

std::string FormText(const std::vector<ArgumentSpec>& form) {
  std::string out;
  for (const auto& a : form) {
    std::string word = a.name;
    if (!a.keyword && a.kind == ValueKind::Choice && !a.choices.empty()) {
      word.clear();
      for (const auto& c : a.choices) word += (word.empty() ? "" : "|") + c;
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

std::string UsageText(const CommandSpec& command) {
  std::vector<std::vector<ArgumentSpec>> forms = command.forms;
  if (forms.empty()) forms.push_back({});
  std::string out;
  bool first = true;
  for (const auto& form : forms) {
    const std::string lead = std::string(first ? "usage: " : "       ") + kProgram + " " + command.name + " ";
    std::string body;
    if (const OptionSpec* o = command.FindOption(FormOption(form))) {
      body = "--" + o->name + kHeldSpace + o->valueName;
    }
    if (std::string words = FormText(form); !words.empty()) body += (body.empty() ? "" : std::string(1, kHeldSpace)) + words;
    for (const OptionSpec* o : BracketedOptions(command, form)) body += (body.empty() ? "" : " ") + UsageOption(*o);
    out += lead + Released(Wrap(body, lead.size(), lead.size()));
    first = false;
  }
  return out;
}

std::string CommandHelp(const CommandSpec& command, const std::string& configPath) {
  std::string out = UsageText(command) + "\n" + Wrap(command.summary, 0, 0);
  // Arguments with something to say, each once.
  std::vector<const ArgumentSpec*> arguments;
  for (const auto& form : command.forms) {
    for (const auto& a : form) {
      if (a.help.empty()) continue;
      bool seen = false;
      for (const auto* b : arguments) seen = seen || b->name == a.name;
      if (!seen) arguments.push_back(&a);
    }
  }
  if (!arguments.empty()) {
    out += "\narguments:\n";
    for (const auto* a : arguments) out += Row(a->name, a->help);
  }
  // The options under their headings, in the order they are described.
  std::vector<std::string> sections;
  for (const auto& o : command.options) {
    const std::string s = o.section.empty() ? "options" : o.section;
    bool seen = false;
    for (const auto& t : sections) seen = seen || t == s;
    if (!seen) sections.push_back(s);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    out += "\n" + sections[i] + ":\n";
    for (const auto& o : command.options) {
      if ((o.section.empty() ? "options" : o.section) != sections[i]) continue;
      std::string text = o.help;
      if (!o.environment.empty()) text += " ($" + o.environment + " when not given)";
      out += Row(OptionLabel(o), text);
    }
  }
  if (!command.description.empty()) out += "\n" + Wrap(command.description, 0, 0);
  if (!command.buildStep && InConfigFile(command)) {
    std::string shared;
    for (const auto& o : command.options) {
      if (!o.sharedGroup.empty() && shared.find("[" + o.sharedGroup + "]") == std::string::npos) {
        shared += (shared.empty() ? "" : ", ") + ("[" + o.sharedGroup + "]");
      }
    }
    std::string text = "config file: " + (configPath.empty() ? std::string("none (neither XDG_CONFIG_HOME nor HOME is set)") : configPath) +
                       "\nholds defaults for these options in its group [" + command.name + "]" +
                       (shared.empty() ? "" : " (and " + shared + ")") +
                       ", keys named as the options without their dashes (" + ConfigExample(command) + "). "
                       "The command line wins over the environment, which wins over the file; "
                       "--no-FLAG turns off a flag the file sets.";
    out += "\n" + Wrap(text, 0, 0);
  }
  out += "\n" + ExitStatusText(&command);
  return out;
}

std::string ProgramHelp(const std::vector<const CommandSpec*>& commands, const std::string& version,
                        const std::string& configPath) {
  std::string out = Wrap(std::string(kProgram) + " " + version +
                             ": the environment package installer of the skyloft headset",
                         0, 0) +
                    "\nusage: " + kProgram + " COMMAND [ARGUMENTS] [OPTIONS]\n\ncommands:\n";
  constexpr size_t kColumn = 16;
  for (const auto* c : commands) {
    std::string row = "  " + c->name;
    if (row.size() + 2 <= kColumn) {
      out += row + std::string(kColumn - row.size(), ' ') + Wrap(c->summary, kColumn, kColumn);
    } else {
      out += row + "\n" + Wrap(c->summary, kColumn, 0);
    }
  }
  out += "\n  --help, -h    show this help (COMMAND --help: that command's options)\n"
         "  --version     show the version\n\n";
  out += Wrap("config file: " + (configPath.empty() ? std::string("none (neither XDG_CONFIG_HOME nor HOME is set)") : configPath) +
                  " holds defaults for the options of each command, in a group named after it.",
              0, 0);
  out += "\n" + ExitStatusText(nullptr);
  return out;
}

}  // namespace skyloft::cmdline
