// SIGINT and SIGTERM as the system's way of ending an app. Once caught, a
// signal is only noted (the handler does nothing else); the frame loop reads
// it before each frame and ends the run with the shell's status for it
// (130 for SIGINT, 143 for SIGTERM), the way the system closes an app.
#pragma once

namespace engine {

// Installs the handlers (once; later calls change nothing).
void CatchStopSignals();
// The exit status of a stop signal caught since the last call, or 0; the
// signal is taken (a second call gives 0 until another arrives).
int TakeStopSignalStatus();

}  // namespace engine
