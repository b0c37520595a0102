// Waiting for a file descriptor to have something to read, for at most a
// given time, with the precision of a sleep: ppoll takes the time in
// nanoseconds where poll rounds it to milliseconds, which would cost a frame
// loop most of a millisecond of its rate.
#pragma once

namespace engine {

// Returns true as soon as `fd` is readable, hung up or in error, or when the
// wait itself fails (a read then tells the caller why); false once `seconds`
// have passed with nothing there. A signal does not end the wait early.
bool WaitReadable(int fd, double seconds);

}  // namespace engine
