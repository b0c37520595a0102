// Steps the routines started on host components, at most once per routine per
// frame, once the instruction each one waits on is satisfied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"

namespace engine {

class RoutineScheduler {
 public:
  // `host` is the liveness token of the host component: when it expires the
  // routine ends for good (its frame is destroyed, so RAII cleanup runs).
  // The first step runs here, inside the call. Returns false when the routine
  // ended (or threw) in that first step.
  bool Start(Routine routine, std::weak_ptr<void> host, std::string hostName);

  // Drops every routine of a host now (the host stops them or is destroyed).
  void StopAll(const void* host);

  // Called at the start of every frame: routines started from now on count
  // their first wait from this frame.
  void BeginFrame(int64_t frame, double time) {
    currentFrame_ = frame;
    currentTime_ = time;
  }

  // One pass over the routines of this frame; routines started during the
  // pass wait for the next frame.
  void Tick(int64_t frame, double time);

  size_t Count() const { return entries_.size(); }
  // Drops every routine now. A routine's frame may stop or start routines as
  // it is destroyed; those go too.
  void Clear();

 private:
  struct Entry {
    // The innermost routine is last: a routine waiting on a nested routine
    // resumes when the nested one has run to its end.
    std::vector<Routine> stack;
    std::weak_ptr<void> host;
    const void* hostKey = nullptr;
    std::string hostName;
    int64_t waitFrame = 0;   // frame in which the current wait began
    double waitStart = 0;    // frame-loop time at which it began
    bool dead = false;
  };

  // Steps the top of the stack until something waits or the stack is empty.
  // Returns false when the entry is finished.
  bool Advance(Entry& e, int64_t frame, double time);
  bool Satisfied(const Entry& e, int64_t frame, double time) const;

  std::vector<std::unique_ptr<Entry>> entries_;
  int64_t currentFrame_ = 0;
  double currentTime_ = 0;
};

}  // namespace engine
