// How the process's allocator hands memory back to the system.
#pragma once

namespace skyloft::startup {

// The app's buffers of a few megabytes (a stored file read or written, a
// catalogue's records, a download's held body) come and go many times in a
// run. By default the C library maps each one afresh and unmaps it when it is
// freed, and hands the top of the heap back once 128 KiB of it is free, so
// the next buffer faults every page in again. With this policy buffers below
// 32 MiB come from the heap and are reused, and up to 64 MiB of freed heap
// stays with the process. Larger ones (a catalogue text of hundreds of
// megabytes) are still mapped and returned at once. Call it first in main.
void UseMemoryPolicy();

}  // namespace skyloft::startup
