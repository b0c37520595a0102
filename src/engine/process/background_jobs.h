// One worker thread that runs jobs in the order they were given, for work
// that blocks (another program, a slow read) and must not stall a frame. A
// job returns what the main thread does with its result; that runs as a
// message of the frame loop, at the start of a frame after the job ended.
//
//   jobs.Run([] {
//     auto r = RunChildProcess(...);            // on the worker
//     return [r] { ... use r ... };             // on the main thread, later
//   });
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine::process {

class BackgroundJobs {
 public:
  using Delivery = std::function<void()>;
  using Job = std::function<Delivery()>;

  // `name` appears in the log when a job fails.
  explicit BackgroundJobs(std::string name);
  // Sets the stop flag (programs run with it are stopped), lets the running
  // job end and drops the rest; results not yet delivered are dropped.
  ~BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  void Run(Job job);

  // Jobs given and not yet delivered on the main thread.
  int Pending() const { return *pending_; }
  // Blocks until every job given so far has ended (its result waits for the
  // next frame), or `seconds` have passed; true when they have. For tests
  // and for the start-up check, which must wait for a real program.
  bool WaitUntilRan(double seconds);
  // Set on destruction; pass to RunChildProcess so a running program stops.
  std::shared_ptr<std::atomic<bool>> StopFlag() const { return stop_; }

 private:
  void Work();
  void Deliver();

  std::string name_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable ran_;
  std::deque<Job> queue_;
  std::deque<Delivery> results_;
  int running_ = 0;  // guarded by mu_: jobs queued or running
  std::shared_ptr<int> pending_ = std::make_shared<int>(0);  // main thread only
  bool quit_ = false;
  int hook_ = -1;
  std::thread thread_;
};

}  // namespace engine::process
