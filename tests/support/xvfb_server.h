// A real X server (Xvfb) for the tests of the desktop window: started on a
// free display number, stopped (and waited for) by the destructor or Stop.
// Also what such tests do on it: find a window by its title, capture its
// pixels, drive it with xdotool, and start and stop the app in it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "engine/image/texture.h"

namespace skyloft::testing {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of this size; throws with the reason when
  // it cannot (Xvfb missing, no display number free).
  explicit XvfbServer(int width = 1600, int height = 900);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N".
  const std::string& Display() const { return display_; }
  bool Running() const { return pid_ > 0; }
  // Kills the server (as a crashed or closed display) and waits for it.
  void Stop();

  // The id of the first mapped window whose title contains `title`, polled
  // until it shows; 0 when none did within `timeout`.
  unsigned long WaitForWindow(const std::string& title, std::chrono::seconds timeout = std::chrono::seconds(20)) const;
  // The window's pixels as an RGBA texture (its inside, without decoration).
  engine::Texture Capture(unsigned long window) const;
  // The window's inside size.
  bool WindowSize(unsigned long window, int& width, int& height) const;
  // Asks the window to close as a window manager's close button does
  // (WM_DELETE_WINDOW).
  bool RequestClose(unsigned long window) const;
  // Runs `xdotool ARGS` against this display; returns its exit status.
  int Xdotool(const std::string& args) const;

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// A shell command started with DISPLAY set to a test's X server, its output
// into `logFile` (start the program with `exec` so that signals reach it);
// killed (SIGKILL) and waited for by the destructor when still running.
class DisplayProcess {
 public:
  DisplayProcess(const std::string& display, const std::string& command, const std::string& logFile);
  ~DisplayProcess();
  DisplayProcess(const DisplayProcess&) = delete;
  DisplayProcess& operator=(const DisplayProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int sig) const;
  // Waits for the exit; returns the exit status, 128 + N for death by signal
  // N, or -1 when it did not end within `timeout`.
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(30));

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace skyloft::testing
