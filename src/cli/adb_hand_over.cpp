// In the terminal program: `devices` goes on in the adb program.
#include "cli/command.h"
#include "cli/hand_over.h"
#include "cli/handed_over_commands.h"

namespace skyloft::cli {

namespace {

int ToAdbProgram(const ParsedCommand&) { return HandOver(kAdbProgram); }

Registration devices({DevicesSpec(), ToAdbProgram});

}  // namespace
}  // namespace skyloft::cli
