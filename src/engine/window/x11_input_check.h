// A cheap look at whether the X server may have sent the window anything.
// Asking SDL for its events makes several reads of the display connection a
// frame even when nothing came; an idle window instead looks at Xlib's queue
// and polls the connection once, and asks SDL only when something is there.
// Between frames the window can wait on the connection itself (in place of
// the frame loop's sleep) and so learn without a further look that nothing
// came.
#pragma once

struct SDL_Window;

namespace engine {

class X11InputCheck {
 public:
  // Checks the X display of `window` when it is an X11 window; for other
  // video drivers Active() is false and SDL is asked every frame.
  explicit X11InputCheck(SDL_Window* window);

  bool Active() const { return display_ != nullptr; }
  // Whether events may be waiting: queued in Xlib already, readable on the
  // connection, or the connection failed (SDL then sees the failure). False
  // only when neither Xlib nor the socket holds anything.
  bool MayHaveInput() const;
  // Waits up to `seconds` for the connection to have something to read;
  // returns early, true, when it has (or hung up, or failed), false when the
  // time passed with nothing there. Xlib's own queue is not looked at: it
  // fills only inside calls of Xlib, which the caller knows of.
  bool WaitForInput(double seconds) const;

 private:
  void* display_ = nullptr;
  int fd_ = -1;
};

}  // namespace engine
