#include "engine/loop/routine_scheduler.h"

#include <algorithm>
#include <exception>

#include "engine/io/console.h"

namespace engine {

namespace {
void ReportException(const std::string& hostName) {
  try {
    throw;
  } catch (const std::exception& ex) {
    Console::Exception(ex.what(), "in a routine on " + hostName);
  } catch (...) {
    Console::Exception("unknown exception", "in a routine on " + hostName);
  }
}
}  // namespace

bool RoutineScheduler::Start(Routine routine, std::weak_ptr<void> host, std::string hostName) {
  auto e = std::make_unique<Entry>();
  e->stack.push_back(std::move(routine));
  e->host = std::move(host);
  e->hostKey = e->host.lock().get();
  e->hostName = std::move(hostName);
  if (!Advance(*e, currentFrame_, currentTime_)) return false;
  entries_.push_back(std::move(e));
  return true;
}

void RoutineScheduler::Clear() {
  while (!entries_.empty()) {
    auto dropped = std::move(entries_);
    entries_.clear();
    dropped.clear();
  }
}

void RoutineScheduler::StopAll(const void* host) {
  for (auto& e : entries_) {
    if (e && e->hostKey == host) e->dead = true;
  }
}

bool RoutineScheduler::Advance(Entry& e, int64_t frame, double time) {
  try {
    while (!e.stack.empty()) {
      Routine top = e.stack.back();
      if (!top.Step()) {
        // Ended: the routine waiting on it (if any) goes on in this same step.
        e.stack.pop_back();
        continue;
      }
      const auto& w = top.Current();
      if (auto* nested = std::get_if<Routine>(&w)) {
        // A nested routine runs on the same host at once, to its end.
        e.stack.push_back(*nested);
        continue;
      }
      e.waitFrame = frame;
      e.waitStart = time;
      return true;
    }
  } catch (...) {
    ReportException(e.hostName);
  }
  e.stack.clear();
  return false;
}

bool RoutineScheduler::Satisfied(const Entry& e, int64_t frame, double time) const {
  if (frame <= e.waitFrame) return false;
  const auto& w = e.stack.back().Current();
  if (std::holds_alternative<NextFrame>(w)) return true;
  if (auto* s = std::get_if<WaitSeconds>(&w)) {
    // A small tolerance keeps sums of frame intervals from missing a wait by
    // a rounding error.
    return time - e.waitStart >= s->seconds - 1e-9;
  }
  if (auto* op = std::get_if<AsyncOperationPtr>(&w)) {
    return !*op || (*op)->IsDone();
  }
  return true;
}

void RoutineScheduler::Tick(int64_t frame, double time) {
  currentFrame_ = frame;
  currentTime_ = time;
  // Routines started during this pass are appended behind `count` and keep
  // their first wait until the next frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry* e = entries_[i].get();
    if (e->dead) continue;
    if (e->host.expired()) {
      e->dead = true;
      continue;
    }
    if (!Satisfied(*e, frame, time)) continue;
    if (!Advance(*e, frame, time)) e->dead = true;
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->dead; }),
                 entries_.end());
}

}  // namespace engine
