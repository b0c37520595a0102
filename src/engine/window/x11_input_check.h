// A cheap look at whether the X server may have sent the window anything.
// Asking SDL for its events makes several reads of the display connection a
// frame even when nothing came; an idle window instead looks at Xlib's queue
// and polls the connection once, and asks SDL only when something is there.
// A thread watches the connection between reads (see ConnectionWatch), so
// an idle frame learns without a look of its own that nothing came.
#pragma once

#include <memory>

#include "engine/window/connection_watch.h"

struct SDL_Window;

namespace engine {

class X11InputCheck {
 public:
  // Checks the X display of `window` when it is an X11 window; for other
  // video drivers Active() is false and SDL is asked every frame.
  explicit X11InputCheck(SDL_Window* window);
  ~X11InputCheck();
  X11InputCheck(const X11InputCheck&) = delete;
  X11InputCheck& operator=(const X11InputCheck&) = delete;

  bool Active() const { return display_ != nullptr; }
  // Whether events may be waiting: queued in Xlib already, readable on the
  // connection, or the connection failed (SDL then sees the failure). False
  // only when neither Xlib nor the socket holds anything.
  bool MayHaveInput() const;
  // Whether the connection has had something to read since the last
  // Taken(), as a watching thread saw it: no system call. Xlib's own queue is
  // not looked at: it fills only inside calls of Xlib, which the caller knows
  // of.
  bool Came() const { return !watch_ || watch_->Came(); }
  // The caller has had SDL read the connection: Came() turns true again once
  // more comes.
  void Taken() {
    if (watch_) watch_->Taken();
  }

 private:
  void* display_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<ConnectionWatch> watch_;
};

}  // namespace engine
