// The desktop window (SDL2): shows the frames letterboxed at the window's
// size, takes the mouse as the pointer and the wheel as scrolling, turns
// losing and regaining the focus into app-paused and app-resumed, and a
// close into the user's quit. A first click into the unfocused window is a
// click. A window destroyed from outside or a lost display ends the run the
// way the system closes an app (status 1), between frames. A thread watches
// the display connection (see X11InputCheck): an idle frame that nothing came
// for asks nothing of SDL or Xlib.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/window/sdl_input.h"
#include "engine/window/window.h"
#include "engine/window/x11_errors.h"
#include "engine/window/x11_input_check.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _cairo_surface cairo_surface_t;

namespace engine {

class DesktopWindow : public Window {
 public:
  // None when no display can be used; `why` then says why.
  static std::unique_ptr<DesktopWindow> TryOpen(const std::string& title, int width, int height, std::string& why);
  ~DesktopWindow() override;

  bool IsHeadless() const override { return false; }
  std::string Describe() const override;

 protected:
  void PollInput() override;
  void Present() override;

 private:
  DesktopWindow() = default;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  SdlInput input_;
  std::unique_ptr<X11ErrorWatch> x11_;
  std::unique_ptr<X11InputCheck> inputCheck_;

  // Seconds of frame-loop time: SDL reads the display at least every
  // kBusyPollInterval for kBusySpell after the connection last had data or a
  // frame was shown, and every kIdlePollInterval after that.
  static constexpr double kBusyPollInterval = 0.25;
  static constexpr double kBusySpell = 1.0;
  static constexpr double kIdlePollInterval = 1.0;
  double lastFullPoll_ = 0;
  double lastActivity_ = 0;
  bool talkedToServer_ = true;  // the last frame made requests: SDL reads the display
  bool readDisplay_ = false;  // the last frame had SDL read the display: Xlib's queue is looked at
  bool outputSizeKnown_ = false;  // the renderer's size is read again after SDL read the display
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  bool gone_ = false;  // the window or its display is gone: nothing more is asked of SDL
  std::string driver_;
  bool videoStarted_ = false;
  bool showAgain_ = true;  // present the next frame even if unchanged
  // The device notice over the frame (Window::ShowNotice), as a texture of
  // its own: the text it shows and the window width it was made for.
  SDL_Texture* noticeTexture_ = nullptr;
  std::string noticeShown_;     // the notice of the frame presented last
  std::string noticeMadeText_;  // the notice the texture holds
  int noticeWidth_ = 0, noticeHeight_ = 0, noticeMadeFor_ = 0;
  void DrawNotice();
  // Without an SDL renderer (one that draws on the CPU is not used): the
  // frame's changed boxes are copied into the window's own surface and only
  // they are sent to the display.
  void PresentOnWindowSurface();
  struct SDL_Surface* windowSurface_ = nullptr;  // SDL's, made again on a resize
};

}  // namespace engine
