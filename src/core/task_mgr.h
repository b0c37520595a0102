// Turns routines and plain actions into tasks driven on the MonoMgr host.
// Callers that never control a task may drop its handle: the host keeps the
// driver, and with it the task, alive until it ends.
#pragma once

#include "core/task_state.h"

namespace MyFramework {

class TaskMgr {
 public:
  using Action = Delegate<void()>;

  static TaskPtr CreateTask(Action action);
  static TaskPtr CreateTask(engine::Routine coroutine);
  static TaskPtr Run(engine::Routine coroutine);
  static TaskPtr Run(Action action);
  // Waits delayTime seconds, then runs the action.
  static TaskPtr DelayRun(float delayTime, Action action);
  // Every spacingTime seconds runs the action, until stopped.
  static TaskPtr Repeat(float spacingTime, Action action);

  // The built-in routines.
  static engine::Routine CreateTaskInternal(Action action);
  static engine::Routine RunInternal(Action action) { return CreateTaskInternal(std::move(action)); }
  static engine::Routine DelayRunInternal(float delayTime, Action action);
  static engine::Routine RepeatInternal(float spacingTime, Action action);
};

}  // namespace MyFramework
