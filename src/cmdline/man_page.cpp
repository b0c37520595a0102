#include "cmdline/man_page.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "cmdline/help_text.h"

namespace skyloft::cmdline {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::string Bold(const std::string& s) { return "\\fB" + RoffText(s) + "\\fR"; }
std::string Italic(const std::string& s) { return "\\fI" + RoffText(s) + "\\fR"; }

// Paragraphs of `text` (separated by blank lines) as roff paragraphs.
std::string Paragraphs(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      open = false;
      continue;
    }
    if (!open) out += ".PP\n";
    open = true;
    out += RoffText(line) + "\n";
  }
  return out;
}

std::string OptionHead(const OptionSpec& o) {
  std::string head = Bold("--" + o.name);
  if (!o.IsFlag()) head += " " + Italic(o.valueName);
  if (o.shortName) head += ", " + Bold(std::string("-") + o.shortName);
  return head;
}

std::string Header(const std::string& name, const std::string& version) {
  return ".\\\" Made by the build from the commands' own descriptions; edit those instead.\n"
         ".TH " + Upper(name) + " 1 \"\" \"" + kProgram + " " + version + "\" \"User Commands\"\n";
}

std::string ConfigFileText() {
  return "$XDG_CONFIG_HOME/skyloft-installer/config.ini (by default ~/.config/skyloft-installer/config.ini)";
}

std::string ExitStatusSection(const CommandSpec& command) {
  std::string out = ".SH EXIT STATUS\n";
  for (const auto& [status, meaning] : ExitStatuses(command)) {
    out += ".TP\n" + Bold(std::to_string(status)) + "\n" + RoffText(meaning) + "\n";
  }
  return out;
}

}  // namespace

std::string RoffText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string ManPageName(const CommandSpec& command) { return std::string(kProgram) + "-" + command.name; }

std::string CommandManPage(const CommandSpec& command, const std::string& version) {
  std::string out = Header(ManPageName(command), version);
  out += ".SH NAME\n" + RoffText(ManPageName(command)) + " \\- " + RoffText(command.summary) + "\n";
  out += ".SH SYNOPSIS\n";
  std::vector<std::vector<ArgumentSpec>> forms = command.forms;
  if (forms.empty()) forms.push_back({});
  for (size_t f = 0; f < forms.size(); ++f) {
    if (f > 0) out += ".br\n";
    out += ".B " + RoffText(std::string(kProgram) + " " + command.name) + "\n";
    std::string line;
    if (const OptionSpec* o = command.FindOption(FormOption(forms[f]))) {
      line = Bold("--" + o->name) + " " + Italic(o->valueName);
    }
    for (const auto& a : forms[f]) {
      line += (line.empty() ? "" : " ") + (a.keyword ? Bold(a.name) : Italic(FormText({a})));
    }
    for (const OptionSpec* o : BracketedOptions(command, forms[f])) {
      line += (line.empty() ? "" : " ") + ("[" + Bold("--" + o->name) + (o->IsFlag() ? "" : " " + Italic(o->valueName)) + "]");
    }
    if (!line.empty()) out += line + "\n";
  }
  std::string sentence = command.summary;
  if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  out += ".SH DESCRIPTION\n" + RoffText(sentence) + ".\n";
  out += Paragraphs(command.description);
  bool argumentsHead = false;
  std::vector<std::string> seen;
  for (const auto& form : command.forms) {
    for (const auto& a : form) {
      if (a.help.empty() || std::find(seen.begin(), seen.end(), a.name) != seen.end()) continue;
      seen.push_back(a.name);
      if (!argumentsHead) out += ".SH ARGUMENTS\n";
      argumentsHead = true;
      out += ".TP\n" + (a.keyword ? Bold(a.name) : Italic(a.name)) + "\n" + RoffText(a.help) + "\n";
    }
  }
  if (!command.options.empty()) {
    out += ".SH OPTIONS\n";
    std::string section;
    for (const auto& o : command.options) {
      if (o.section != section) {
        section = o.section;
        if (!section.empty()) out += ".SS " + RoffText(section) + "\n";
      }
      std::string text = o.help;
      if (!o.environment.empty()) text += " ($" + o.environment + " when not given)";
      out += ".TP\n" + OptionHead(o) + "\n" + RoffText(text) + "\n";
    }
  }
  std::vector<std::string> environment;
  for (const auto& o : command.options) {
    if (!o.environment.empty()) environment.push_back(o.environment + " stands in for --" + o.name + ".");
  }
  if (!environment.empty()) {
    out += ".SH ENVIRONMENT\n";
    for (const auto& e : environment) out += ".PP\n" + RoffText(e) + "\n";
  }
  const bool inConfigFile =
      std::any_of(command.options.begin(), command.options.end(), [](const OptionSpec& o) { return o.inConfigFile; });
  if (!command.buildStep && inConfigFile) {
    std::string shared;
    for (const auto& o : command.options) {
      if (!o.sharedGroup.empty() && shared.find("[" + o.sharedGroup + "]") == std::string::npos) {
        shared += (shared.empty() ? "" : ", ") + ("[" + o.sharedGroup + "]");
      }
    }
    out += ".SH FILES\n.TP\n" + Italic(ConfigFileText()) + "\n" +
           RoffText("Defaults for the options above, in the group [" + command.name + "]" +
                    (shared.empty() ? "" : " (and " + shared + ")") +
                    ": keys named as the options without their dashes, flags as true or false. "
                    "The command line wins over the environment, which wins over the file; "
                    "--no-FLAG turns off a flag the file sets.") +
           "\n";
  }
  out += ExitStatusSection(command);
  out += ".SH SEE ALSO\n" + Bold(kProgram) + "(1)\n";
  return out;
}

std::string ProgramManPage(const std::vector<const CommandSpec*>& commands, const std::string& version) {
  std::string out = Header(kProgram, version);
  out += ".SH NAME\n" + RoffText(kProgram) + " \\- the environment package installer of the skyloft headset\n";
  out += ".SH SYNOPSIS\n.B " + RoffText(kProgram) + "\n" + Italic("COMMAND") + " [" + Italic("ARGUMENTS") + "] [" +
         Italic("OPTIONS") + "]\n.br\n.B " + RoffText(kProgram) + "\n" + Bold("--help") + " | " + Bold("--version") + "\n";
  out += ".SH DESCRIPTION\n"
         ".PP\n"
         "The installer lists the environment packages the headset's home app offers, downloads them from a\n"
         "content server with pause and resume, hands them one by one to the device's package installer,\n"
         "updates itself, and sends the user back into the home app. Each command below has a page of its\n"
         "own; COMMAND \\-\\-help shows the same.\n";
  out += ".SH COMMANDS\n";
  for (const auto* c : commands) {
    out += ".TP\n" + Bold(c->name) + "\n" + RoffText(c->summary) + " (see " + Bold(ManPageName(*c)) + "(1))\n";
  }
  out += ".SH FILES\n.TP\n" + Italic(ConfigFileText()) + "\n" +
         RoffText("Defaults for the long options of each command, read with GLib's key-file reader. "
                  "A group named after the command holds its options, keys named as the options without "
                  "their leading dashes; flags are true or false:") +
         "\n.IP\n.nf\n[run]\nserver=http://192.168.1.10:8080\nadb=true\n\n[adb]\nstore\\-app=com.example.store\n.fi\n.IP\n" +
         RoffText("The group [adb] holds what the commands that talk to a headset over adb share. "
                  "The command line wins over the environment, which wins over the file, which wins over the "
                  "built-in defaults. An option given on the command line puts aside a file's option that it "
                  "excludes (run --device DIR with adb=true in the file runs on the simulated headset); "
                  "--no-FLAG turns off a flag the file sets. An unknown group or key, or a bad value, is an "
                  "error that names the file and the line.") +
         "\n";
  CommandSpec common;
  out += ExitStatusSection(common);
  out += ".SH SEE ALSO\n";
  for (size_t i = 0; i < commands.size(); ++i) {
    out += Bold(ManPageName(*commands[i])) + "(1)" + (i + 1 < commands.size() ? ",\n" : "\n");
  }
  return out;
}

}  // namespace skyloft::cmdline
