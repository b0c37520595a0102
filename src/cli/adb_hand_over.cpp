// In the terminal program: `devices` and `fleet` go on in the adb program.
#include "cli/command.h"
#include "cli/hand_over.h"
#include "cli/handed_over_commands.h"

namespace skyloft::cli {

namespace {

int ToAdbProgram(const ParsedCommand&) { return HandOver(kAdbProgram); }

Registration devices({DevicesSpec(), ToAdbProgram});
Registration fleet({FleetSpec(), ToAdbProgram});

}  // namespace
}  // namespace skyloft::cli
