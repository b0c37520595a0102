#include "engine/window/desktop_window.h"

#include <SDL.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/event_system.h"
#include "engine/render/device_notice.h"

namespace engine {

namespace {

// Whether SDL's renderer draws on the CPU: its own software renderer, one
// that is not accelerated, or OpenGL served by a software rasteriser.
bool RendersOnTheCpu(SDL_Renderer* renderer, std::string& name) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  name = info.name ? info.name : "";
  if (name == "software" || !(info.flags & SDL_RENDERER_ACCELERATED)) return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* gl = getString(kGlRenderer);
  const std::string glName = gl ? reinterpret_cast<const char*>(gl) : "";
  name += " (" + glName + ")";
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (glName.find(soft) != std::string::npos) return true;
  }
  return false;
}

// Whether the system shows a GPU render device (Linux's DRM nodes) or asks
// Mesa for software rendering itself.
bool HasGpuDevice() {
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::string(soft) != "0") return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::TryOpen(const std::string& title, int width, int height,
                                                      std::string& why) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    why = "no display: $DISPLAY is not set";
    return nullptr;
  }
  // The click that gives an unfocused window the focus also uses what it
  // lands on, as desktop windows do.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SIGINT and SIGTERM are the system ending the run, not a close of the
  // window: the engine catches them itself (see stop_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The display the environment names, and no other: left to choose, SDL
  // falls back to its offscreen driver without a word when that display
  // cannot be used. A driver the user names in $SDL_VIDEODRIVER stands.
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); !chosen || !*chosen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "x11" : "wayland");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = std::string("the display cannot be used: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->videoStarted_ = true;
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    why = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  // A renderer that rasterises on the CPU (Mesa's llvmpipe behind OpenGL,
  // say) redraws and copies the whole window every frame on threads of its
  // own; the window's own surface, updated only where the frame changed, does
  // far less. $SKYLOFT_WINDOW_PATH=software|accelerated chooses either.
  const char* forced = std::getenv("SKYLOFT_WINDOW_PATH");
  const std::string path = forced ? forced : "";
  // Without a GPU device OpenGL can only be a software rasteriser: that is
  // known without starting one (which would leave its threads and some
  // 60 MiB behind even when not used).
  const bool noGpu = path.empty() && !HasGpuDevice();
  if (path != "software" && !noGpu) {
    w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, 0);
    if (!w->sdlRenderer_ && path == "accelerated") {
      why = std::string("no renderer for the window: ") + SDL_GetError();
      return nullptr;
    }
    if (w->sdlRenderer_ && path != "accelerated") {
      std::string softwareName;
      if (RendersOnTheCpu(w->sdlRenderer_, softwareName)) {
        SDL_DestroyRenderer(w->sdlRenderer_);
        w->sdlRenderer_ = nullptr;
      }
    }
  }
  // The window's surface as the display's own shared memory, not through
  // yet another renderer of SDL's.
  if (!w->sdlRenderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!w->sdlRenderer_ && !SDL_GetWindowSurface(w->window_)) {
    why = std::string("no surface for the window: ") + SDL_GetError();
    return nullptr;
  }
  w->x11_ = std::make_unique<X11ErrorWatch>(w->window_);
  w->inputCheck_ = std::make_unique<X11InputCheck>(w->window_);
  const char* driver = SDL_GetCurrentVideoDriver();
  w->driver_ = driver ? driver : "?";
  return w;
}

DesktopWindow::~DesktopWindow() {
  Detach();
  // The watch of the connection ends before the connection does.
  inputCheck_.reset();
  if (surface_) cairo_surface_destroy(surface_);
  // A lost display takes no more requests; what SDL holds goes with the
  // process.
  if (x11_ && x11_->DisplayLost()) return;
  if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  // A window destroyed from outside answers its own destruction with an
  // error: taken here, not by the handler SDL restores when it stops.
  if (x11_) x11_->Sync();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string DesktopWindow::Describe() const {
  return "window (" + driver_ + ")" + (sdlRenderer_ ? "" : ", drawn on its own surface");
}

void DesktopWindow::PollInput() {
  if (gone_) return;
  if (x11_) {
    const std::string errors = x11_->TakeOtherErrors();
    if (!errors.empty()) Console::Warning("window: the X server reported " + errors.substr(0, errors.size() - 1));
    if (x11_->DisplayLost() || x11_->WindowDestroyed()) {
      gone_ = true;
      Console::Warning(x11_->DisplayLost() ? "window: the connection to the display is lost; the run ends"
                                           : "window: the window was destroyed from outside; the run ends");
      FrameLoop::Main().EndBySystem(1);
      return;
    }
  }
  // SDL reads the display only when something may have come, after a frame
  // that talked to the server (its replies can bring events along), and at
  // least now and then for what SDL does on its own schedule: soon after
  // something came (a change of focus takes effect a moment after the server
  // tells of it), seldom else (keeping the screen saver off). Else only what
  // SDL queued already is taken. A frame for which the watch of the
  // connection saw nothing come, after a frame that made no call of Xlib (so
  // none could have read events into its queue), has nothing to take and asks
  // nothing of SDL or Xlib.
  const double now = FrameLoop::Main().Time();
  const double interval = now - lastActivity_ < kBusySpell ? kBusyPollInterval : kIdlePollInterval;
  const bool due = now - lastFullPoll_ >= interval || now < lastFullPoll_;  // (a clock started over)
  const bool watched = inputCheck_ && inputCheck_->Active();
  const bool quiet = watched && !inputCheck_->Came() && !talkedToServer_ && !readDisplay_ && !due;
  bool moved = false;
  if (!quiet) {
    input_.onClose = onCloseRequested;
    const bool came = !watched || talkedToServer_ || inputCheck_->Came() || inputCheck_->MayHaveInput();
    if (came || now < lastActivity_) lastActivity_ = now;
    const bool pump = came || due;
    talkedToServer_ = false;
    readDisplay_ = pump;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (pump) {
      SDL_PumpEvents();
      // Whatever comes from here on is news to the next frame.
      if (inputCheck_) inputCheck_->Taken();
      lastFullPoll_ = now;
      // A resize is known only once SDL has read the display.
      outputSizeKnown_ = false;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      // An uncovered or resized window shows its frame again.
      if (e.type == SDL_WINDOWEVENT) showAgain_ = true;
      // A lost texture is made again and filled with a whole frame.
      if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) frameWidth_ = 0;
      moved = input_.Handle(e, width, height) || moved;
    }
  }
  // Content may move under a pointer that stands still.
  if (!moved) EventSystem::Current().Refresh();
}

void DesktopWindow::Present() {
  if (gone_ || (x11_ && (x11_->DisplayLost() || x11_->WindowDestroyed()))) return;
  if (!sdlRenderer_) {
    PresentOnWindowSurface();
    return;
  }
  if (!outputSizeKnown_) {
    SDL_GetRendererOutputSize(sdlRenderer_, &outputWidth_, &outputHeight_);
    outputSizeKnown_ = true;
  }
  const int w = outputWidth_, h = outputHeight_;
  if (w <= 0 || h <= 0) return;
  if (w != frameWidth_ || h != frameHeight_ || !texture_) {
    if (texture_) SDL_DestroyTexture(texture_);
    if (surface_) cairo_surface_destroy(surface_);
    texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    frameWidth_ = w;
    frameHeight_ = h;
    if (!texture_) {
      Console::Error(std::string("window: no frame texture: ") + SDL_GetError());
      return;
    }
  }
  // A frame that shows what the last one showed is not presented again,
  // unless the device's notice came or went.
  bool changed = renderer_.DrawScene(surface_);
  if (Notice() != noticeShown_) showAgain_ = true;
  if (!changed && !showAgain_) return;
  showAgain_ = false;
  const unsigned char* pixels = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  for (const PixelBox& b : renderer_.LastDamage()) {
    SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
    SDL_UpdateTexture(texture_, &r, pixels + static_cast<size_t>(b.y0) * stride + static_cast<size_t>(b.x0) * 4, stride);
  }
  SDL_RenderClear(sdlRenderer_);
  SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
  DrawNotice();
  SDL_RenderPresent(sdlRenderer_);
  talkedToServer_ = true;
}

void DesktopWindow::PresentOnWindowSurface() {
  // SDL makes the surface again after a resize; the same one otherwise.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target || target->w <= 0 || target->h <= 0) return;
  const int w = target->w, h = target->h;
  bool whole = showAgain_;
  if (w != frameWidth_ || h != frameHeight_ || !surface_ || target != windowSurface_) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    frameWidth_ = w;
    frameHeight_ = h;
    windowSurface_ = target;
    whole = true;
  }
  const bool changed = renderer_.DrawScene(surface_);
  const std::string notice = Notice();
  if (notice != noticeShown_) whole = true;
  if (!changed && !whole) return;
  showAgain_ = false;
  cairo_surface_flush(surface_);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface_), w, h, 32,
                                                          cairo_image_surface_get_stride(surface_),
                                                          SDL_PIXELFORMAT_ARGB8888);
  if (!frame) return;
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> rects;
  if (whole) {
    rects.push_back({0, 0, w, h});
  } else {
    for (const PixelBox& b : renderer_.LastDamage()) rects.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
  }
  for (SDL_Rect r : rects) {
    SDL_Rect to = r;
    SDL_BlitSurface(frame, &r, target, &to);
  }
  SDL_FreeSurface(frame);
  noticeShown_ = notice;
  if (!notice.empty()) {
    // The notice over the frame: drawn again after every copy, since the
    // copy may have covered it.
    const auto place = UIRenderer::PlaceCanvas(w, h);
    cairo_surface_t* picture = PaintDeviceNotice(notice, place.scale);
    const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
    const double canvasHeight = Canvas::kReferenceSize.y * place.scale;
    SDL_Rect at{static_cast<int>(w / 2.0 - pw / 2.0), static_cast<int>(place.offsetY + canvasHeight - ph - 48 * place.scale),
                pw, ph};
    // Cairo composes its premultiplied pixels over the window's own, which
    // have the layout of cairo's RGB24 on the usual 32-bit displays.
    const Uint32 format = target->format->format;
    if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && !SDL_MUSTLOCK(target)) {
      cairo_surface_t* onWindow = cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                                                      CAIRO_FORMAT_RGB24, w, h, target->pitch);
      cairo_t* cr = cairo_create(onWindow);
      cairo_set_source_surface(cr, picture, at.x, at.y);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(onWindow);
      rects.push_back(at);
    }
    cairo_surface_destroy(picture);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  talkedToServer_ = true;
}

void DesktopWindow::DrawNotice() {
  const std::string text = Notice();
  noticeShown_ = text;
  if (text.empty()) return;
  // Made again for another text or window size; sized to the letterboxed
  // canvas, at the foot of it.
  const auto place = UIRenderer::PlaceCanvas(frameWidth_, frameHeight_);
  if (!noticeTexture_ || text != noticeMadeText_ || frameWidth_ != noticeMadeFor_) {
    if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
    noticeTexture_ = nullptr;
    cairo_surface_t* picture = PaintDeviceNotice(text, place.scale);
    noticeWidth_ = cairo_image_surface_get_width(picture);
    noticeHeight_ = cairo_image_surface_get_height(picture);
    noticeTexture_ =
        SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, noticeWidth_, noticeHeight_);
    if (noticeTexture_) {
      SDL_UpdateTexture(noticeTexture_, nullptr, cairo_image_surface_get_data(picture),
                        cairo_image_surface_get_stride(picture));
      // Cairo's pixels are premultiplied.
      SDL_SetTextureBlendMode(noticeTexture_, SDL_ComposeCustomBlendMode(
                                                  SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                                  SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                  SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
    }
    cairo_surface_destroy(picture);
    noticeMadeText_ = text;
    noticeMadeFor_ = frameWidth_;
  }
  if (!noticeTexture_) return;
  const double canvasHeight = Canvas::kReferenceSize.y * place.scale;
  SDL_Rect at{static_cast<int>(frameWidth_ / 2.0 - noticeWidth_ / 2.0),
              static_cast<int>(place.offsetY + canvasHeight - noticeHeight_ - 48 * place.scale), noticeWidth_,
              noticeHeight_};
  SDL_RenderCopy(sdlRenderer_, noticeTexture_, nullptr, &at);
}

}  // namespace engine
