// The engine's frame loop. Everything of the app runs inside it, on the main
// thread: each frame it
//   1. moves frame-loop time on (from the injected clock),
//   2. polls the engine services (window input, network transfers),
//   3. delivers the messages posted before this frame,
//   4. runs the scene's hooks: first-frame hooks of new components, then the
//      per-frame hooks,
//   5. steps every routine whose wait is satisfied,
//   6. runs the late services (drawing) and the end of the frame (objects
//      destroyed during the frame are removed here).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/clock.h"
#include "engine/loop/routine_scheduler.h"

namespace engine {

enum class FramePhase { Input, Messages, Scene, Routines, Late, EndOfFrame };

class FrameLoop {
 public:
  static constexpr double kDefaultFrameRate = 72.0;

  // The loop of this process.
  static FrameLoop& Main();

  void SetClock(std::shared_ptr<Clock> clock);
  Clock& GetClock() { return *clock_; }
  void SetFrameRate(double fps) { frameRate_ = fps; }
  double FrameRate() const { return frameRate_; }
  double FrameInterval() const { return 1.0 / frameRate_; }

  // Frame-loop time: seconds since the loop began, read at the start of the
  // current frame.
  double Time() const { return time_; }
  float DeltaTime() const { return static_cast<float>(deltaTime_); }
  // Number of the current (or last) frame; 0 before the first frame.
  int64_t FrameCount() const { return frame_; }
  bool InFrame() const { return inFrame_; }

  // Runs one frame. On a manual clock the clock first moves on by one frame
  // interval.
  void RunFrame();
  void RunFrames(int64_t n);
  // Runs frames until `done` holds (checked before each frame) or
  // `maxFrames` have run. Returns whether `done` held.
  bool RunUntil(const std::function<bool()>& done, int64_t maxFrames = 100000);
  // Runs frames for this many seconds of frame-loop time.
  void RunFor(double seconds);

  // Runs frames at the target rate until Quit is asked for, or `maxFrames`
  // (when positive) have run. On a real clock it sleeps to hold the rate.
  // Returns the number of frames run.
  int64_t Run(int64_t maxFrames = 0);

  // A loop made wakeable starts its next frame as soon as another thread
  // calls Wake (the network thread when a transfer ends) instead of sleeping
  // out the frame interval: for the terminal tools, whose frames only wait
  // for work. A loop that is not wakeable (the app's, with its frame rate)
  // ignores Wake.
  void SetWakeable(bool wakeable);
  // Any thread, at any time (also while the process ends).
  static void Wake();

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // The system ends the run the way it closes an app (a stop signal, a lost
  // display, a destroyed window): Run returns after the current frame, and
  // nothing of the app's own quit happens. `exitStatus` is what the process
  // exits with; the first reason given wins.
  void EndBySystem(int exitStatus);
  // The exit status the system asked for; 0 when it asked for none.
  int SystemEndStatus() const { return systemEndStatus_; }

  // A message delivered at the start of a later frame, never inside the call.
  void Post(std::function<void()> message);
  size_t PendingMessages() const { return messages_.size(); }

  // Engine services and subsystems hook into a phase of every frame. Returns
  // an id for RemoveHook.
  int AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(int id);

  RoutineScheduler& Routines() { return routines_; }

  // Drops every routine and every message not yet delivered, now: what they
  // hold goes while what it refers to is still there. The end of a run
  // calls it before the app's managers and the engine's services go.
  void DropRoutinesAndMessages();

  // Drops all routines and messages and starts time over on a fresh manual
  // clock at frame 0. Hooks stay: the scene and engine services register
  // theirs once per process. For tests.
  void ResetForTests();

 private:
  FrameLoop();
  void RunPhase(FramePhase phase);
  // Sleeps until `seconds` have passed, or less when woken; true when woken.
  bool SleepBetweenFrames(double seconds);

  struct Hook {
    int id;
    FramePhase phase;
    std::shared_ptr<const std::function<void()>> fn;
  };

  std::shared_ptr<Clock> clock_;
  double frameRate_ = kDefaultFrameRate;
  double origin_ = 0;
  double time_ = 0;
  double deltaTime_ = 0;
  int64_t frame_ = 0;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  int systemEndStatus_ = 0;
  bool started_ = false;
  std::vector<std::function<void()>> messages_;
  std::vector<Hook> hooks_;
  // The hooks a running phase calls, one list per nesting depth (a hook may
  // run frames itself); kept so that a frame allocates nothing for them.
  std::deque<std::vector<std::shared_ptr<const std::function<void()>>>> phaseHooks_;
  size_t phaseDepth_ = 0;
  int nextHookId_ = 1;
  RoutineScheduler routines_;
};

}  // namespace engine
