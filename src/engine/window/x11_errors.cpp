#include "engine/window/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace engine {

namespace {

// Xlib's handlers are process-wide; one watch is active at a time.
struct WatchState {
  std::mutex mutex;
  Display* display = nullptr;
  ::Window window = 0;
  bool windowDestroyed = false;
  bool displayLost = false;
  std::string otherErrors;
  // Set once a handler recorded anything: until then the checks made every
  // frame read this alone and take no lock.
  std::atomic<bool> recorded{false};
};

WatchState& State() {
  static WatchState* state = new WatchState();  // never torn down: handlers may run late
  return *state;
}

int OnXError(Display* display, XErrorEvent* error) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (display != s.display) return 0;
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    if (error->resourceid == s.window) {
      s.windowDestroyed = true;
      s.recorded.store(true, std::memory_order_release);
      return 0;
    }
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  if (s.otherErrors.size() < 4096) {
    s.otherErrors += std::string(text) + " (request " + std::to_string(error->request_code) + "." +
                     std::to_string(error->minor_code) + ", resource " + std::to_string(error->resourceid) + ")\n";
    s.recorded.store(true, std::memory_order_release);
  }
  return 0;
}

int OnXIOError(Display* display) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (display == s.display) {
    s.displayLost = true;
    s.recorded.store(true, std::memory_order_release);
  }
  return 0;
}

// Called instead of exit() once the connection is lost: the display is
// marked dead by Xlib, and later calls on it return at once.
void OnXIOErrorExit(Display*, void*) {}

}  // namespace

X11ErrorWatch::X11ErrorWatch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.display = info.info.x11.display;
  s.window = info.info.x11.window;
  s.windowDestroyed = s.displayLost = false;
  s.otherErrors.clear();
  s.recorded.store(false, std::memory_order_release);
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(s.display, OnXIOErrorExit, nullptr);
  display_ = s.display;
  windowId_ = s.window;
}

X11ErrorWatch::~X11ErrorWatch() {
  if (!display_) return;
  // The handlers stay in place: the display connection outlives the window
  // (SDL closes it when its video subsystem stops), and a lost connection
  // must never reach Xlib's exit().
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.window = 0;
}

void X11ErrorWatch::Sync() {
  if (!display_ || DisplayLost()) return;
  XSync(static_cast<Display*>(display_), False);
}

bool X11ErrorWatch::WindowDestroyed() const {
  auto& s = State();
  if (!s.recorded.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(s.mutex);
  return display_ && s.windowDestroyed;
}

bool X11ErrorWatch::DisplayLost() const {
  auto& s = State();
  if (!s.recorded.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(s.mutex);
  return display_ && s.displayLost;
}

std::string X11ErrorWatch::TakeOtherErrors() {
  auto& s = State();
  if (!s.recorded.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(s.mutex);
  std::string out;
  out.swap(s.otherErrors);
  return out;
}

}  // namespace engine
