// How the process's allocator hands memory back to the system.
#pragma once

namespace skyloft::startup {

// The app's buffers of a few megabytes (a stored file read or written, a
// catalogue's records) and the tens of thousands of texts of a stored file
// come and go many times in a run. By default the C library maps the large
// ones afresh and unmaps them when they are freed, and hands the top of the
// heap back as soon as a few megabytes of it are free, so the next round
// faults every page in again: about a thousand page faults, and 40 % of the
// time, for each save and load of a 10,000-entry stored file. With this
// policy buffers below 32 MiB come from the heap and are reused, and up to
// 64 MiB of freed heap stays with the process. Larger ones (a catalogue text
// of hundreds of megabytes) are still mapped and returned at once. Call it
// first in main, before a second thread starts.
void UseMemoryPolicy();

}  // namespace skyloft::startup
