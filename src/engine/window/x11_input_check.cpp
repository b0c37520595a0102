#include "engine/window/x11_input_check.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace engine {

X11InputCheck::X11InputCheck(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  fd_ = ConnectionNumber(info.info.x11.display);
  watch_ = std::make_unique<ConnectionWatch>(fd_);
}

X11InputCheck::~X11InputCheck() = default;

bool X11InputCheck::MayHaveInput() const {
  if (!display_) return true;
  // Events Xlib has read already (while waiting for a reply, say) are in its
  // queue, not on the socket.
  if (XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0) return true;
  pollfd p{fd_, POLLIN, 0};
  int n = poll(&p, 1, 0);
  // An error of poll itself, a hang-up or data: let SDL read.
  return n != 0;
}

}  // namespace engine
