#include "core/task_state.h"

#include "core/mono_mgr.h"

namespace MyFramework {

TaskState::TaskState(engine::Routine ie) : coroutine(std::move(ie)) {}

void TaskState::Start() {
  if (running && driverActive_) return;  // already driven
  running = true;
  ++generation_;
  driverActive_ = true;
  MonoMgr::Instance()->StartCoroutine(CoroutineWrapper(shared_from_this(), generation_));
}

engine::Routine TaskState::CoroutineWrapper(std::shared_ptr<TaskState> self, uint64_t generation) {
  // First step, inside Start: the task's routine waits for the next frame.
  co_yield engine::NextFrame{};
  while (true) {
    // A newer driver took over after a Stop: this one finishes as stopped.
    if (!self->running || self->generation_ != generation) break;
    if (self->paused) {
      co_yield engine::NextFrame{};
      continue;
    }
    bool waits = false;
    try {
      waits = self->coroutine && self->coroutine.Step();
    } catch (...) {
      // The driver ends here without Finished; running stays set, as the
      // routine never came to an end. The task may be started again.
      if (self->generation_ == generation) self->driverActive_ = false;
      throw;
    }
    if (!waits) {
      self->running = false;
      break;
    }
    co_yield engine::WaitInstruction(self->coroutine.Current());
  }
  if (self->generation_ == generation) self->driverActive_ = false;
  if (self->Finished.Count() > 0) self->Finished.Invoke(self->stopped);
}

void TaskState::StartWith(const std::shared_ptr<TaskState>& task) {
  // The earlier task holds this one, so it still starts when the caller has
  // dropped its handle.
  std::shared_ptr<TaskState> self = shared_from_this();
  task->Finished.Add(FinishedHandler([self](bool) { self->Start(); }));
}

void TaskState::ContinueWith(const std::shared_ptr<TaskState>& task) {
  Finished.Add(FinishedHandler([task](bool) { task->Start(); }));
}

}  // namespace MyFramework
