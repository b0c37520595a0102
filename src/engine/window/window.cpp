#include "engine/window/window.h"

#include "engine/loop/frame_loop.h"
#include "engine/io/texture_files.h"
#include "engine/widgets/canvas.h"
#include "engine/window/desktop_window.h"

namespace engine {

Window::Window() { renderer_.background = Color::FromRgba32(0x0E1116FF); }

Window::~Window() { Detach(); }

void Window::Attach(FrameLoop& loop) {
  // Dropping earlier hooks first keeps a second Attach from polling and presenting twice a frame.
  Detach();
  loop_ = &loop;
  inputHook_ = loop.AddHook(FramePhase::Input, [this] { PollInput(); });
  presentHook_ = loop.AddHook(FramePhase::Late, [this] { Present(); });
}

void Window::Detach() {
  if (!loop_) return;
  loop_->RemoveHook(inputHook_);
  loop_->RemoveHook(presentHook_);
  loop_ = nullptr;
}

void Window::ShowNotice(const std::string& text, double seconds) {
  noticeText_ = text;
  noticeUntil_ = (loop_ ? *loop_ : FrameLoop::Main()).Time() + seconds;
}

std::string Window::Notice() const {
  const double now = (loop_ ? *loop_ : FrameLoop::Main()).Time();
  return !noticeText_.empty() && now < noticeUntil_ ? noticeText_ : std::string();
}

void Window::SaveScreenshot(const std::string& path) { StartScreenshot(path).get(); }

std::shared_future<void> Window::StartScreenshot(const std::string& path) {
  auto frame = std::make_shared<Texture>(renderer_.RenderScene(1280, 720));
  return std::async(std::launch::async, [frame, path] { SavePng(*frame, path); }).share();
}

bool Window::WindowToCanvas(int width, int height, double px, double py, Vector2& out) {
  if (width <= 0 || height <= 0) return false;
  auto p = UIRenderer::PlaceCanvas(width, height);
  double ux = (px - p.offsetX) / p.scale, uy = (py - p.offsetY) / p.scale;
  // `out` is set even for a point outside the canvas, which button events rely on; only an empty
  // window leaves it untouched. The canvas's top left corner (ux = uy = 0) becomes minus half the
  // width, plus half the height.
  out = {static_cast<float>(ux - Canvas::kReferenceSize.x / 2), static_cast<float>(Canvas::kReferenceSize.y / 2 - uy)};
  return ux >= 0 && uy >= 0 && ux < Canvas::kReferenceSize.x && uy < Canvas::kReferenceSize.y;
}

std::unique_ptr<Window> OpenWindow(bool headless, const std::string& title, std::string* why) {
  std::string reason;
  if (headless) {
    reason = "asked for";
  } else {
    if (auto w = DesktopWindow::TryOpen(title, 1280, 720, reason)) return w;
  }
  if (why) *why = reason;
  return std::make_unique<HeadlessWindow>();
}

}  // namespace engine
