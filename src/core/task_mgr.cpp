/*
 * Wraps actions in coroutines and coroutines in tasks. The CreateTask pair leaves starting to the
 * caller; the others start the task before returning it, and its routine is first stepped on the
 * next frame.
 */
#include "core/task_mgr.h"

namespace MyFramework {

engine::Routine TaskMgr::CreateTaskInternal(Action action) {
  if (action) action();
  // Keeps the task running one more frame after the action, so Finished fires a frame later.
  co_yield engine::NextFrame{};
}

// The action is taken by value, so the coroutine owns it throughout the wait.
engine::Routine TaskMgr::DelayRunInternal(float delayTime, Action action) {
  co_yield engine::WaitSeconds{delayTime};
  if (action) action();
}

engine::Routine TaskMgr::RepeatInternal(float spacingTime, Action action) {
  // Waits before the first run too: with a spacing of 2, runs come after about 2, 4 and 6 seconds.
  co_yield engine::WaitSeconds{spacingTime};
  while (true) {
    if (action) action();
    co_yield engine::WaitSeconds{spacingTime};
  }
}

TaskPtr TaskMgr::CreateTask(Action action) { return TaskState::Create(CreateTaskInternal(std::move(action))); }

TaskPtr TaskMgr::CreateTask(engine::Routine coroutine) { return TaskState::Create(std::move(coroutine)); }

TaskPtr TaskMgr::Run(engine::Routine coroutine) {
  auto task = TaskState::Create(std::move(coroutine));
  task->Start();
  return task;
}

TaskPtr TaskMgr::Run(Action action) {
  auto task = CreateTask(std::move(action));
  task->Start();
  return task;
}

TaskPtr TaskMgr::DelayRun(float delayTime, Action action) {
  auto task = TaskState::Create(DelayRunInternal(delayTime, std::move(action)));
  task->Start();
  return task;
}

TaskPtr TaskMgr::Repeat(float spacingTime, Action action) {
  auto task = TaskState::Create(RepeatInternal(spacingTime, std::move(action)));
  task->Start();
  return task;
}

}  // namespace MyFramework
