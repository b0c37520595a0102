// SIGINT and SIGTERM as the system's way of ending an app. Once caught, a
// signal is noted (and the actions added with OnStopSignal run); the frame
// loop reads
// it before each frame and ends the run with the shell's status for it
// (130 for SIGINT, 143 for SIGTERM), the way the system closes an app.
#pragma once

namespace engine {

// Installs the handlers (once; later calls change nothing).
void CatchStopSignals();
// The exit status of a stop signal caught since the last call, or 0; the
// signal is taken (a second call gives 0 until another arrives).
int TakeStopSignalStatus();
// Adds a function that the handler calls at once when a stop signal
// arrives, before anything else notices it: it must be async-signal-safe.
// For what must not wait for the next frame, such as ending other programs
// the app runs, which would outlive it. Up to a handful; later ones beyond
// that are refused (false).
bool OnStopSignal(void (*action)());

}  // namespace engine
