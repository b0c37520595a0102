// Frame-loop time comes from an injected clock: the real one in the app, a
// manual one in tests, so a two-second wait takes two seconds of frame-loop
// time and no test sleeps.
#pragma once

#include <chrono>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary fixed origin.
  virtual double Now() const = 0;
  // Whether the frame loop moves the clock forward itself, one frame
  // interval per frame, instead of waiting for real time to pass.
  virtual bool IsManual() const { return false; }
  virtual void Advance(double /*seconds*/) {}
};

class RealClock : public Clock {
 public:
  double Now() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

// Moves only when told: by Advance, or by the frame loop by one frame
// interval before each frame.
class ManualClock : public Clock {
 public:
  double Now() const override { return now_; }
  bool IsManual() const override { return true; }
  void Advance(double seconds) override { now_ += seconds; }

 private:
  double now_ = 0;
};

}  // namespace engine
