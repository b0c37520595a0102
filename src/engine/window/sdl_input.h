// What the desktop window does with each SDL event: mouse movement, buttons
// and the wheel become pointer events of the event system (in canvas
// coordinates, for a window of the given size), Enter and Space use the
// selected control as a click would, Tab and Shift-Tab move the selection,
// Escape cancels (see EventSystem::Cancel), losing the focus or being
// minimised raises app-paused and regaining it app-resumed (once each, in
// turn), and closing the window calls `onClose` (the frame loop's quit when
// it is empty).
#pragma once

#include <SDL.h>

#include <functional>

namespace engine {

class SdlInput {
 public:
  // Canvas units scrolled per wheel notch.
  static constexpr float kWheelStep = 50;

  // Handles one event; returns whether it moved or used the pointer.
  bool Handle(const SDL_Event& e, int windowWidth, int windowHeight);
  bool Paused() const { return paused_; }

  std::function<void()> onClose;

 private:
  bool paused_ = false;
};

}  // namespace engine
