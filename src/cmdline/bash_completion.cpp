#include "cmdline/bash_completion.h"

#include "cmdline/help_text.h"

namespace skyloft::cmdline {

namespace {

// A word list quoted for the script (the words hold no quotes).
std::string Quoted(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return "'" + out + "'";
}

// The completion of one value: sets `words`, or asks for files or folders.
std::string ValueCompletion(ValueKind kind, const std::vector<std::string>& choices) {
  switch (kind) {
    case ValueKind::File:
      return "files=1";
    case ValueKind::Folder:
      return "dirs=1";
    case ValueKind::Choice:
      return "words+=' " + Quoted(choices).substr(1);
    default:
      return ":";
  }
}

std::string FunctionName(const CommandSpec& c) {
  std::string name = "_skyloft_installer_" + c.name;
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
}

std::string CommandFunction(const CommandSpec& c) {
  std::string out = FunctionName(c) + "() {\n";
  out += "  local cur=$1 prev=$2; shift 2\n";
  // The value of an option.
  std::vector<std::string> valued;
  for (const auto& o : c.options) {
    if (o.IsFlag()) continue;
    valued.push_back("--" + o.name);
    if (o.shortName) valued.push_back(std::string("-") + o.shortName);
  }
  out += "  local valued=" + Quoted(valued) + "\n";
  out += "  case $prev in\n";
  for (const auto& o : c.options) {
    if (o.IsFlag()) continue;
    std::string pattern = "--" + o.name;
    if (o.shortName) pattern += std::string("|-") + o.shortName;
    out += "    " + pattern + ") " + ValueCompletion(o.kind, o.choices) + "; return;;\n";
  }
  out += "  esac\n";
  std::vector<std::string> names;
  for (const auto& o : c.options) {
    names.push_back("--" + o.name);
    if (o.IsFlag()) names.push_back("--no-" + o.name);
  }
  names.push_back("--help");
  out += "  if [[ $cur == -* && $dashdash == 0 ]]; then words+=" + Quoted(names) + "; return; fi\n";
  // The arguments before this one, options and their values left out.
  out += "  local -a pos=(); local w skip=0 ended=0\n"
         "  for w in \"$@\"; do\n"
         "    if (( skip )); then skip=0; continue; fi\n"
         "    if (( ! ended )) && [[ $w == -- ]]; then ended=1; continue; fi\n"
         "    if (( ! ended )) && [[ $w == -?* ]]; then\n"
         "      [[ $w != *=* && \" $valued \" == *\" $w \"* ]] && skip=1\n"
         "      continue\n"
         "    fi\n"
         "    pos+=(\"$w\")\n"
         "  done\n"
         "  local n=${#pos[@]}\n";
  for (const auto& form : c.forms) {
    for (size_t j = 0; j < form.size(); ++j) {
      std::string condition = "(( n == " + std::to_string(j) + " ))";
      for (size_t k = 0; k < j; ++k) {
        if (form[k].keyword) condition += " && [[ ${pos[" + std::to_string(k) + "]} == " + form[k].name + " ]]";
      }
      const std::string action = form[j].keyword ? "words+=' " + form[j].name + "'"
                                                 : ValueCompletion(form[j].kind, form[j].choices);
      out += "  if " + condition + "; then " + action + "; fi\n";
    }
  }
  out += "}\n\n";
  return out;
}

}  // namespace

std::string BashCompletion(const std::vector<const CommandSpec*>& commands) {
  std::string out =
      "# bash completion for skyloft-installer, made by the build from the commands' own descriptions\n\n";
  std::vector<std::string> names;
  for (const auto* c : commands) {
    names.push_back(c->name);
    out += CommandFunction(*c);
  }
  out += "_skyloft_installer() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} last=$((COMP_CWORD - 1))\n"
         "  # bash splits --opt=value at the '=': complete the value as after --opt\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=; last=$((COMP_CWORD - 2))\n"
         "  elif [[ $prev == = ]]; then\n"
         "    prev=${COMP_WORDS[COMP_CWORD-2]}; last=$((COMP_CWORD - 3))\n"
         "  fi\n"
         "  COMPREPLY=()\n"
         "  if (( COMP_CWORD == 1 )); then\n"
         "    COMPREPLY=($(compgen -W " + Quoted(names) + "' --help --version' -- \"$cur\"))\n"
         "    return 0\n"
         "  fi\n"
         "  # the whole words before this one, each --opt=value put back together\n"
         "  local -a seen=(); local w i words= files=0 dirs=0 dashdash=0\n"
         "  for (( i = 2; i <= last; i++ )); do\n"
         "    w=${COMP_WORDS[i]}\n"
         "    if [[ $w == = ]] && (( ${#seen[@]} )); then seen[-1]+==; continue; fi\n"
         "    if (( ${#seen[@]} )) && [[ ${seen[-1]} == -*= ]]; then seen[-1]+=$w; continue; fi\n"
         "    [[ $w == -- ]] && dashdash=1\n"
         "    seen+=(\"$w\")\n"
         "  done\n"
         "  case ${COMP_WORDS[1]} in\n";
  for (const auto* c : commands) {
    out += "    " + c->name + ") " + FunctionName(*c) + " \"$cur\" \"$prev\" \"${seen[@]}\";;\n";
  }
  out += "    *) return;;\n"
         "  esac\n"
         "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "  if (( files )); then COMPREPLY+=($(compgen -f -- \"$cur\")); fi\n"
         "  if (( dirs )); then COMPREPLY+=($(compgen -d -- \"$cur\")); fi\n"
         "  if (( files || dirs )); then compopt -o filenames 2>/dev/null; fi\n"
         "  return 0\n"
         "}\n"
         "complete -F _skyloft_installer skyloft-installer\n";
  return out;
}

}  // namespace skyloft::cmdline
