// The one owner of the end of a run. The engine and the app keep objects for
// the whole process (the scene, the frame loop's routines and messages, the
// app's managers, the network thread, the audio device, the host activity)
// that refer to one another. Left to the process's teardown of statics they
// go in the order they were first used, so that a pending asset load or a
// web request still queued outlives the registry or thread it uses.
// EndRun ends them in order instead, each before what it uses.
#pragma once

namespace skyloft::startup {

// Ends, in this order: the scene's objects; the routines and undelivered
// messages of the frame loop; the app's managers; the network thread and its
// transfers; the audio device; the host activity. Safe to call again.
void EndRun();

// Calls EndRun when it goes out of scope, on every way out of a run.
class RunEnd {
 public:
  RunEnd() = default;
  ~RunEnd() { EndRun(); }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;
};

}  // namespace skyloft::startup
