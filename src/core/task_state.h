// A task: a routine (or a plain action) that can be started later, paused,
// continued and stopped, and that raises Finished when it ends. Every task is
// driven on the MonoMgr host.
//
// Start on a task whose driver is still running does nothing: one driver per
// task at a time, so a routine never advances twice in a frame. A task that
// was stopped can be started again; its old driver then finishes at its next
// step (raising Finished with manual true) and the new one takes over.
#pragma once

#include <cstdint>
#include <memory>

#include "core/delegate.h"
#include "engine/loop/routine.h"

namespace MyFramework {

class TaskState : public std::enable_shared_from_this<TaskState> {
 public:
  // manual: true when the task ended because Stop was called.
  using FinishedHandler = Delegate<void(bool)>;

  explicit TaskState(engine::Routine ie);
  static std::shared_ptr<TaskState> Create(engine::Routine ie) { return std::make_shared<TaskState>(std::move(ie)); }

  bool Running() const { return running; }
  bool Paused() const { return paused; }

  // Starts the driver; nothing of the task's routine runs before the next frame.
  void Start();
  void Pause() { paused = true; }
  void Continue() { paused = false; }
  void Stop() {
    stopped = true;
    running = false;
  }

  void AddFinishListener(FinishedHandler handler) { Finished.Add(std::move(handler)); }
  // This task starts when `task` finishes (however it finished); `task`
  // holds it until then, as ContinueWith does.
  void StartWith(const std::shared_ptr<TaskState>& task);
  // `task` starts when this one finishes (however it finished).
  void ContinueWith(const std::shared_ptr<TaskState>& task);

  engine::Routine coroutine;
  bool running = false;
  bool paused = false;
  bool stopped = false;
  MulticastEvent<bool> Finished;

 private:
  static engine::Routine CoroutineWrapper(std::shared_ptr<TaskState> self, uint64_t generation);
  uint64_t generation_ = 0;
  bool driverActive_ = false;
};

using TaskPtr = std::shared_ptr<TaskState>;

}  // namespace MyFramework
