/*
 * Turns one SDL event into a call on the event system, the scene or the quit, and tells the caller
 * whether the pointer was involved. Mouse positions go through Window::WindowToCanvas first, so
 * the event system gets canvas units with the origin in the middle and y up. Keys and focus
 * changes return false even when they act.
 */
#include "engine/window/sdl_input.h"

#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/widgets/event_system.h"
#include "engine/window/window.h"

namespace engine {

bool SdlInput::Handle(const SDL_Event& e, int windowWidth, int windowHeight) {
  auto& events = EventSystem::Current();
  Vector2 p;
  switch (e.type) {
    case SDL_QUIT:
      if (onClose) {
        onClose();
      } else {
        FrameLoop::Main().Quit();
      }
      return false;
    case SDL_MOUSEMOTION:
      if (Window::WindowToCanvas(windowWidth, windowHeight, e.motion.x, e.motion.y, p)) {
        events.PointerMove(p);
      } else {
        // Over the letterbox bars the pointer counts as gone, just as when it leaves the window.
        events.PointerLeft();
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerButton b = e.button.button == SDL_BUTTON_RIGHT    ? PointerButton::Right
                        : e.button.button == SDL_BUTTON_MIDDLE ? PointerButton::Middle
                                                               : PointerButton::Left;
      // Outside the canvas the point hits nothing, but a press still ends.
      Window::WindowToCanvas(windowWidth, windowHeight, e.button.x, e.button.y, p);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        events.PointerDown(p, b);
      } else {
        events.PointerUp(p, b);
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float dx = static_cast<float>(e.wheel.x), dy = static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      // A wheel event is applied at the pointer position the event system last recorded. One notch
      // with y = 1 scrolls by 50 canvas units, or by -50 when the direction is flipped.
      events.Scroll(events.Data().position, {dx * kWheelStep, dy * kWheelStep});
      return true;
    }
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
          // A held key sends repeats; only the first press submits. Tab has no such test, so
          // holding it keeps moving the selection.
          if (!e.key.repeat) events.Submit();
          return false;
        case SDLK_TAB:
          events.MoveSelection((e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
          return false;
        case SDLK_ESCAPE:
          if (!e.key.repeat) events.Cancel();
          return false;
        default:
          return false;
      }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Minimising can bring both a focus loss and a minimise event; the flag lets only the
          // first raise the pause.
          if (!paused_) {
            paused_ = true;
            Scene::Current().RaiseAppPause(true);
          }
          return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          if (paused_) {
            paused_ = false;
            Scene::Current().RaiseAppPause(false);
          }
          return false;
        case SDL_WINDOWEVENT_LEAVE:
          events.PointerLeft();
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace engine
