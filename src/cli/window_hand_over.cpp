// In the terminal program and the adb program: `run`, `demo` and the
// build's steps go on in the window program.
#include "cli/command.h"
#include "cli/hand_over.h"
#include "cli/handed_over_commands.h"

namespace skyloft::cli {

namespace {

int ToWindowProgram(const ParsedCommand&) { return HandOver(kWindowProgram); }

Registration run({RunSpec(), ToWindowProgram});
Registration demo({DemoSpec(), ToWindowProgram});
Registration demoContent({DemoContentSpec(), ToWindowProgram});
Registration packAssets({PackAssetsSpec(), ToWindowProgram});

}  // namespace
}  // namespace skyloft::cli
