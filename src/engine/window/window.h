// Where the app's frames go and its pointer input comes from. Once attached
// to the frame loop a window reads its input at the start of every frame
// (pointer events into the event system, focus changes into app-paused and
// app-resumed notifications, a close into a quit) and shows the frame at its
// end. The headless window has no input and shows nothing; both can save the
// current frame as a PNG file.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "engine/render/ui_renderer.h"
#include "engine/scene/geometry.h"

namespace engine {

class FrameLoop;

class Window {
 public:
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  virtual bool IsHeadless() const = 0;
  virtual std::string Describe() const = 0;

  void Attach(FrameLoop& loop);
  void Detach();

  // Renders the scene as it stands into a 1280 x 720 PNG file.
  void SaveScreenshot(const std::string& path);
  // The same, with only the drawing on the calling (frame) thread: the
  // encoding and the write run on a thread of their own. The future is ready
  // once the file is whole; its get() throws what the save threw. The last
  // copy of the future waits for the save when it goes.
  std::shared_future<void> StartScreenshot(const std::string& path);

  UIRenderer& Renderer() { return renderer_; }

  // A short notice of the device itself (what the headset would do now),
  // shown for `seconds` of frame-loop time over the canvas, at its foot, by
  // a window that shows anything. It is the device's overlay, never part of
  // the canvas: screenshots and the renderer's frames do not hold it. A new
  // notice replaces the one showing.
  void ShowNotice(const std::string& text, double seconds = kNoticeSeconds);
  static constexpr double kNoticeSeconds = 2.5;
  // The notice showing now; empty when none is.
  std::string Notice() const;

  // What closing the window does (its close button, the window manager):
  // the user's quit. The frame loop's quit when empty.
  std::function<void()> onCloseRequested;

  // A point of a window of this size (pixels, y down) in canvas
  // coordinates; none outside the letterboxed canvas.
  static bool WindowToCanvas(int width, int height, double px, double py, Vector2& out);

 protected:
  Window();
  virtual void PollInput() {}
  virtual void Present() {}

  UIRenderer renderer_;

 private:
  std::string noticeText_;
  double noticeUntil_ = 0;
  FrameLoop* loop_ = nullptr;
  int inputHook_ = 0;
  int presentHook_ = 0;
};

class HeadlessWindow : public Window {
 public:
  HeadlessWindow() = default;
  bool IsHeadless() const override { return true; }
  std::string Describe() const override { return "headless"; }
};

// Opens the desktop window when a display can be used (and not `headless`),
// else a headless one; `why` (when given) says why it is headless.
std::unique_ptr<Window> OpenWindow(bool headless, const std::string& title, std::string* why = nullptr);

}  // namespace engine
