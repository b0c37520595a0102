// `write-docs`: writes the man pages and the bash completion, both made from
// the commands' own descriptions (the build runs it; see cmake/Docs.cmake).
#include <cstdio>

#include "cli/command.h"
#include "cmdline/bash_completion.h"
#include "cmdline/man_page.h"
#include "engine/io/file_system.h"

namespace skyloft::cli {

namespace {

int WriteDocsMain(const ParsedCommand& args) {
  if (!args.Arguments().empty()) throw UsageError("unexpected argument \"" + args.Arguments().front() + "\"");
  const auto man = args.Get("man");
  const auto completion = args.Get("completion");
  if (!man && !completion) throw UsageError("nothing to write: give --man DIR or --completion FILE");
  const auto specs = CommandSpecs();
  if (man) {
    engine::fs::CreateDirectories(*man);
    engine::fs::WriteAllText(*man + "/skyloft-installer.1", cmdline::ProgramManPage(specs, SKYLOFT_VERSION));
    for (const auto* spec : specs) {
      engine::fs::WriteAllText(*man + "/" + cmdline::ManPageName(*spec) + ".1",
                               cmdline::CommandManPage(*spec, SKYLOFT_VERSION));
    }
  }
  if (completion) {
    const std::string folder = engine::fs::DirectoryName(*completion);
    if (!folder.empty()) engine::fs::CreateDirectories(folder);
    engine::fs::WriteAllText(*completion, cmdline::BashCompletion(specs));
  }
  return kExitDone;
}

Registration reg({{.name = "write-docs",
                   .summary = "write the man pages and the bash completion (a build step)",
                   .options = {{.name = "man",
                                .kind = ValueKind::Folder,
                                .valueName = "DIR",
                                .help = "write skyloft-installer.1 and one page per command into DIR"},
                               {.name = "completion",
                                .kind = ValueKind::File,
                                .valueName = "FILE",
                                .help = "write the bash completion script to FILE"}},
                   .buildStep = true},
                  WriteDocsMain});

}  // namespace
}  // namespace skyloft::cli
