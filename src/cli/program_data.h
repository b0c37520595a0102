// Where the program's own data is: the packed assets and the demo's sample
// content. An installed program finds them in ../share/skyloft-installer
// beside its bin/ folder; one run from its build folder finds them there.
// No path of the machine it was built on is kept in the program.
#pragma once

#include <string>

namespace skyloft::cli {

// The folder that holds assets/ and demo-content/: PREFIX/share/skyloft-installer
// for an installed program, else the build folder it runs from. When
// neither holds an assets folder, the installed place (for the error).
std::string ProgramDataDir();

// ProgramDataDir()/assets and ProgramDataDir()/demo-content.
std::string DefaultAssetsDir();
std::string DefaultDemoContentDir();

// A program that commands are handed over to (skyloft-installer-window):
// beside this program in the build folder, in
// PREFIX/libexec/skyloft-installer/ when installed.
std::string HelperProgramPath(const std::string& name);

}  // namespace skyloft::cli
