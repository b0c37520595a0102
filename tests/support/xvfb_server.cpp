/*
 * Runs Xvfb and the programs under test as child processes, and inspects windows through
 * short-lived Xlib connections or xdotool commands. The XvfbServer constructor returns once the
 * server has reported its display number, which later calls use to reach it. Both classes reap
 * their children through WaitChild, whose -2 for a timeout decides whether to kill harder or let
 * the caller wait again.
 */
#include "support/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/command_run.h"

namespace skyloft::testing {

namespace {

// Waits for a child; -1 when it did not end in time.
int WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    // An exit status passes through as it is; death by a signal is offset by 128, so SIGKILL (9)
    // gives 137.
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    if (r < 0) return -1;
    // Timeout has its own value, apart from the -1 of a failed waitpid.
    if (std::chrono::steady_clock::now() > end) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Runs on an X connection to `display` and closes it.
template <typename F>
auto WithDisplay(const std::string& display, F f) {
  ::Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) throw std::runtime_error("cannot open display " + display);
  // Xlib's default handler exits the process on a protocol error, such as a window that has just
  // vanished. This one ignores it, and the failed call shows in its return value.
  auto old = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  auto result = f(dpy);
  // Errors arrive asynchronously; the round trip brings in pending ones before the old handler is
  // back.
  XSync(dpy, False);
  XSetErrorHandler(old);
  XCloseDisplay(dpy);
  return result;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe for Xvfb");
  // The defaults give "1600x900x24", the last part being the colour depth.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // The pipe was made without close-on-exec, so this descriptor keeps its number and stays open
    // in Xvfb.
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server picks a free display number and writes it.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its own write end, so the read below meets end of file if Xvfb dies
  // without writing a number, instead of waiting for good.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    // 127 is the child's own _exit after a failed execlp, which tells a missing program from one
    // that started and gave up.
    int status = WaitChild(pid_, std::chrono::seconds(5));
    pid_ = -1;
    throw std::runtime_error(status == 127 ? "Xvfb is not installed (scripts/install-deps brings it)"
                                           : "Xvfb did not start");
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() { Stop(); }

void XvfbServer::Stop() {
  // Makes a second Stop, or the destructor after Stop, do nothing.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // SIGTERM gets five seconds to work before SIGKILL, which a process can't ignore.
  if (WaitChild(pid_, std::chrono::seconds(5)) == -2) {
    ::kill(pid_, SIGKILL);
    WaitChild(pid_, std::chrono::seconds(5));
  }
  pid_ = -1;
}

unsigned long XvfbServer::WaitForWindow(const std::string& title, std::chrono::seconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    auto r = RunCommand("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
    // xdotool prints one id per line, and stoul stops at the first newline, so the first match is
    // returned.
    if (r.status == 0 && !r.output.empty()) return std::stoul(r.output);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

bool XvfbServer::WindowSize(unsigned long window, int& width, int& height) const {
  return WithDisplay(display_, [&](::Display* dpy) {
    XWindowAttributes a{};
    // On failure width and height keep the caller's values.
    if (!XGetWindowAttributes(dpy, window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
  });
}

engine::Texture XvfbServer::Capture(unsigned long window) const {
  return WithDisplay(display_, [&](::Display* dpy) {
    engine::Texture t;
    XWindowAttributes a{};
    // A window that can't be read gives a default-constructed texture, not an exception.
    if (!XGetWindowAttributes(dpy, window, &a)) return t;
    XImage* img = XGetImage(dpy, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return t;
    t.width = a.width;
    t.height = a.height;
    t.pixels.assign(static_cast<size_t>(a.width) * a.height * 4, 0);
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        uint8_t* out = &t.pixels[(static_cast<size_t>(y) * a.width + x) * 4];
        // Takes red from the high byte of a 24-bit pixel: 0x336699 becomes 33, 66, 99, with alpha
        // set to FF.
        out[0] = (p >> 16) & 0xFF;
        out[1] = (p >> 8) & 0xFF;
        out[2] = p & 0xFF;
        out[3] = 0xFF;
      }
    }
    XDestroyImage(img);
    return t;
  });
}

bool XvfbServer::RequestClose(unsigned long window) const {
  return WithDisplay(display_, [&](::Display* dpy) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // True means the event was sent, not that the window closed. With an empty event mask it goes
    // to the client that created the window.
    return XSendEvent(dpy, window, False, NoEventMask, &e) != 0;
  });
}

int XvfbServer::Xdotool(const std::string& args) const {
  return RunCommand("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1").status;
}

DisplayProcess::DisplayProcess(const std::string& display, const std::string& command, const std::string& logFile) {
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
#if defined(__SANITIZE_ADDRESS__)
    // In the sanitizer build, the X, D-Bus and GL client libraries that a
    // window loads keep allocations for the life of the process, some in
    // modules unloaded before exit that LeakSanitizer cannot name, and the
    // leak report would replace the exit status these tests check. Leak
    // detection stays on for every headless run of the app.
    std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":").append("detect_leaks=0").c_str(), 1);
#endif
    const std::string sh = command + " >'" + logFile + "' 2>&1";
    ::execl("/bin/sh", "sh", "-c", sh.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

DisplayProcess::~DisplayProcess() {
  // A status other than -1 means the child was already reaped, and its pid may belong to another
  // process by now.
  if (pid_ > 0 && status_ == -1) {
    ::kill(pid_, SIGKILL);
    WaitChild(pid_, std::chrono::seconds(5));
  }
}

void DisplayProcess::Signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

int DisplayProcess::Wait(std::chrono::seconds timeout) {
  // A child can be reaped just once, so later calls answer from the stored status.
  if (status_ != -1) return status_;
  int r = WaitChild(pid_, timeout);
  // Not stored, so the caller can wait again and the destructor still kills the process.
  if (r == -2) return -1;
  status_ = r;
  return r;
}

}  // namespace skyloft::testing
