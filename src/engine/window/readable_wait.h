// Waiting for a file descriptor to have something to read, for at most a
// given time (none: a look without waiting), with the precision of a sleep:
// ppoll takes the time in nanoseconds where poll rounds it to milliseconds.
#pragma once

namespace engine {

// Returns true as soon as `fd` is readable, hung up or in error, or when the
// wait itself fails (a read then tells the caller why); false once `seconds`
// have passed with nothing there. A signal does not end the wait early.
bool WaitReadable(int fd, double seconds);

}  // namespace engine
