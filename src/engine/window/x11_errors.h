// What the desktop window does about errors of the X server. Xlib's own
// handlers end the process with exit() from inside whatever X call failed,
// which tears the process's statics down in the middle of a frame; these
// handlers only note what happened, and the window ends the run between
// frames instead:
//   - a request on the app's window that the server no longer knows (the
//     window was destroyed from outside) ends the run with status 1;
//   - losing the connection to the display ends the run with status 1, and
//     nothing more is asked of that connection;
//   - any other error is reported to the console and the run goes on.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace engine {

class X11ErrorWatch {
 public:
  // Watches the X display of `window` when it is an X11 window; does nothing
  // for other video drivers.
  explicit X11ErrorWatch(SDL_Window* window);
  ~X11ErrorWatch();
  X11ErrorWatch(const X11ErrorWatch&) = delete;
  X11ErrorWatch& operator=(const X11ErrorWatch&) = delete;

  bool Active() const { return display_ != nullptr; }
  // The window is gone from the server (destroyed from outside).
  bool WindowDestroyed() const;
  // The connection to the display is lost.
  bool DisplayLost() const;
  // Waits until the server has answered every request sent so far, so that
  // their errors reach these handlers (SDL puts Xlib's exiting one back
  // before it closes the display). Does nothing once the display is lost.
  void Sync();
  // Errors noted since the last call that were neither of the above, one a
  // line; empty when there were none.
  std::string TakeOtherErrors();

 private:
  void* display_ = nullptr;
  std::uint64_t windowId_ = 0;
};

}  // namespace engine
