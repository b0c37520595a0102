#include "engine/process/background_jobs.h"

#include <chrono>

#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"

namespace engine::process {

BackgroundJobs::BackgroundJobs(std::string name) : name_(std::move(name)) {
  // Results are handed to the frame loop at the start of each frame and
  // delivered as its messages.
  hook_ = FrameLoop::Main().AddHook(FramePhase::Input, [this] { Deliver(); });
  thread_ = std::thread([this] { Work(); });
}

BackgroundJobs::~BackgroundJobs() {
  FrameLoop::Main().RemoveHook(hook_);
  stop_->store(true);
  {
    std::lock_guard lock(mu_);
    quit_ = true;
    running_ -= static_cast<int>(queue_.size());
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundJobs::Run(Job job) {
  ++*pending_;
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(job));
    ++running_;
  }
  wake_.notify_one();
}

bool BackgroundJobs::WaitUntilRan(double seconds) {
  std::unique_lock lock(mu_);
  return ran_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return running_ == 0; });
}

void BackgroundJobs::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Delivery delivery;
    std::string failure;
    try {
      delivery = job();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
    if (!failure.empty()) {
      delivery = [name = name_, failure] { Console::Error(name + ": a background job failed: " + failure); };
    }
    {
      std::lock_guard lock(mu_);
      results_.push_back(std::move(delivery));
      --running_;
    }
    ran_.notify_all();
  }
}

void BackgroundJobs::Deliver() {
  std::deque<Delivery> ready;
  {
    std::lock_guard lock(mu_);
    ready.swap(results_);
  }
  for (auto& d : ready) {
    // The message may outlive this object (it is destroyed while frames
    // still hold its results); it holds the counter, not the object.
    FrameLoop::Main().Post([pending = pending_, d = std::move(d)] {
      --*pending;
      if (d) d();
    });
  }
}

}  // namespace engine::process
