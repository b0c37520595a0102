// The time to render one 1280 x 720 frame of a canvas holding a scrolling
// list with 20 visible rows (each a row surface, a name label, a progress bar
// and an icon sprite) over a backdrop, the list moving a little every frame.
// Reported per frame; also with the frame drawn at the window size of a
// 1920 x 1080 display. Then the frames of a screen that stands still but for
// one progress bar, and of one where nothing changes, as the window draws
// them into its kept surface; and the surface-to-RGBA conversion alone.
// Each prints its goal in its label; the two with a goal run five times and
// report their medians to the table of figures (median_reporter.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/console.h"
#include "engine/render/ui_renderer.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/image.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/text.h"
#include "engine/window/window.h"
#include <unistd.h>
#include "median_reporter.h"

namespace {

using namespace engine;

constexpr int kRows = 20;
constexpr int kFigureRepetitions = 5;
constexpr float kRowHeight = 28, kSpacing = 5;

RectTransform* Place(SceneObject* obj, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size) {
  auto* rt = obj->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = pivot;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

std::shared_ptr<Sprite> IconSprite() {
  auto t = std::make_shared<Texture>();
  t->width = t->height = 64;
  t->pixels.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool ring = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28 && (x - 32) * (x - 32) + (y - 32) * (y - 32) > 20 * 20;
      uint8_t* p = &t->pixels[(y * 64 + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = ring ? 255 : 0;
    }
  }
  return Sprite::Create(t, "icon");
}

std::vector<Image*> g_bars;

// The list panel; returns its content rectangle.
RectTransform* BuildCanvas() {
  g_bars.clear();
  auto* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto* back = SceneObject::Create("Backdrop", canvas);
  back->AddComponent<RectTransform>()->Stretch();
  back->AddComponent<Image>()->color = *Color::FromHex("#0E1116");

  auto* list = SceneObject::Create("ListInstall", canvas);
  float viewHeight = kRows * (kRowHeight + kSpacing) - kSpacing;
  Place(list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {1200, viewHeight});
  auto* viewport = SceneObject::Create("Viewport", list);
  viewport->AddComponent<RectTransform>()->Stretch();
  viewport->AddComponent<RectMask2D>();
  auto* contentObj = SceneObject::Create("Content", viewport);
  auto* content = Place(contentObj, {0, 1}, {0, 1}, {0, 0}, {1200, (kRows + 2) * (kRowHeight + kSpacing)});
  auto* sr = list->AddComponent<ScrollRect>();
  sr->content = content;
  sr->viewport = viewport->GetComponent<RectTransform>();

  auto icon = IconSprite();
  // One row more than fits, as a loop list keeps while scrolling.
  for (int i = 0; i < kRows + 1; ++i) {
    auto* row = SceneObject::Create("Item-" + std::to_string(i), contentObj);
    Place(row, {0, 1}, {0, 1}, {0, -i * (kRowHeight + kSpacing)}, {1200, kRowHeight});
    row->AddComponent<Image>()->color = *Color::FromHex("#1F2630");
    auto* name = SceneObject::Create("TxtName", row);
    Place(name, {0, 0.5f}, {0, 0.5f}, {12, 0}, {700, kRowHeight});
    auto* label = name->AddComponent<Text>();
    label->text = "Environment package number " + std::to_string(i) + " \xE2\x80\x94 \xE7\x8E\xAF\xE5\xA2\x83";
    label->fontSize = 20;
    label->alignment = TextAnchor::MiddleLeft;
    label->color = *Color::FromHex("#F2F5F8");
    label->ellipsis = true;
    auto* bar = SceneObject::Create("ImgFore", row);
    Place(bar, {0, 0}, {0, 0}, {730, 10}, {360, 8});
    auto* fill = bar->AddComponent<Image>();
    fill->color = *Color::FromHex("#3DA9FC");
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->SetFillAmount((i % 10) / 10.0f);
    g_bars.push_back(fill);
    auto* btn = SceneObject::Create("BtnDownload", row);
    Place(btn, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {kRowHeight, kRowHeight});
    auto* img = btn->AddComponent<Image>();
    img->sprite = icon;
    img->color = *Color::FromHex("#3DA9FC");
  }
  return content;
}

void RenderFrame(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  RectTransform* content = BuildCanvas();
  UIRenderer renderer;
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  int frame = 0;
  Texture t;
  for (auto _ : state) {
    content->anchoredPosition = {content->anchoredPosition->x, static_cast<float>(frame++ % 30)};
    renderer.RenderScene(t, width, height);
    benchmark::DoNotOptimize(t.pixels.data());
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(kRows) +
                 " rows scrolling, RGBA frame" + (width == 1280 ? " (goal: at most 3 ms)" : ""));
  Scene::Current().Clear();
}
BENCHMARK(RenderFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Repetitions(kFigureRepetitions)
    ->Unit(benchmark::kMillisecond);

// What the window does each frame: draw into its kept frame surface (no
// conversion to straight-alpha RGBA).
void DrawWindowFrame(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  RectTransform* content = BuildCanvas();
  UIRenderer renderer;
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  int frame = 0;
  for (auto _ : state) {
    content->anchoredPosition = {content->anchoredPosition->x, static_cast<float>(frame++ % 30)};
    renderer.DrawScene(surface);
  }
  cairo_surface_destroy(surface);
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(kRows) + " rows, window surface");
  Scene::Current().Clear();
}
BENCHMARK(DrawWindowFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// One progress bar moves each frame (the rest of the screen stands still);
// the window's frame surface.
void ProgressBarFrame(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  BuildCanvas();
  UIRenderer renderer;
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  renderer.DrawScene(surface);
  int frame = 0;
  for (auto _ : state) {
    g_bars[7]->SetFillAmount(static_cast<float>(frame++ % 100) / 100.0f);
    renderer.DrawScene(surface);
  }
  cairo_surface_destroy(surface);
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", one bar moves, window surface" +
                 (width == 1280 ? " (goal: at most 0.5 ms)" : ""));
  Scene::Current().Clear();
}
BENCHMARK(ProgressBarFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Repetitions(kFigureRepetitions)
    ->Unit(benchmark::kMillisecond);

// Nothing changes: once a frame has had nothing to draw, the renderer sees
// that nothing it reads has changed and neither collects nor draws the next.
void IdleFrame(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  BuildCanvas();
  UIRenderer renderer;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  renderer.DrawScene(surface);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.DrawScene(surface));
  cairo_surface_destroy(surface);
  state.SetLabel("1280x720, nothing changes, window surface");
  Scene::Current().Clear();
}
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);

// The conversion of a drawn 1280 x 720 frame to straight-alpha RGBA.
void SurfaceToRgba(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  BuildCanvas();
  UIRenderer renderer;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  renderer.DrawScene(surface);
  Texture t;
  for (auto _ : state) {
    SurfaceToTexture(surface, t);
    benchmark::DoNotOptimize(t.pixels.data());
  }
  cairo_surface_destroy(surface);
  state.SetLabel("1280x720 surface to RGBA");
  Scene::Current().Clear();
}
BENCHMARK(SurfaceToRgba)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Takes screenshots of the canvas into a temporary folder, one bar moved
// before each, and counts for each what `timeOne(window, path)` returns.
template <typename TimeOne>
void TimeScreenshots(benchmark::State& state, const char* label, TimeOne timeOne) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  BuildCanvas();
  HeadlessWindow window;
  char folder[] = "/tmp/skyloft-bench-shot-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/shot.png";
  int frame = 0;
  for (auto _ : state) {
    g_bars[7]->SetFillAmount(static_cast<float>(frame++ % 100) / 100.0f);
    state.SetIterationTime(timeOne(window, path));
  }
  state.SetLabel(label);
  std::remove(path.c_str());
  rmdir(folder);
  Scene::Current().Clear();
}

// A screenshot as a script or --screenshot takes it: the frame drawn, encoded
// as PNG and written to a file, the file whole at the end. Timed as the CPU
// of the whole process (every thread it used), per screenshot.
void ScreenshotWithSave(benchmark::State& state) {
  TimeScreenshots(state, "1280x720 drawn, PNG encoded and written, CPU of the process (goal: at most 10 ms)",
                  [](HeadlessWindow& window, const std::string& path) {
                    const double start = ProcessCpuSeconds();
                    window.StartScreenshot(path).get();
                    return ProcessCpuSeconds() - start;
                  });
}
BENCHMARK(ScreenshotWithSave)->UseManualTime()->Iterations(40)->Repetitions(kFigureRepetitions)->Unit(benchmark::kMillisecond);

// What the frame that takes a screenshot pays for it: the wall time until
// the frame thread goes on (the encoding and the write go on beside it).
void ScreenshotFrameShare(benchmark::State& state) {
  TimeScreenshots(state, "1280x720, the frame thread's share of a screenshot (goal: at most 3 ms)",
                  [](HeadlessWindow& window, const std::string& path) {
                    const auto start = std::chrono::steady_clock::now();
                    auto saved = window.StartScreenshot(path);
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    saved.get();
                    return seconds;
                  });
}
BENCHMARK(ScreenshotFrameShare)->UseManualTime()->Iterations(40)->Repetitions(kFigureRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto runs = skyloft::bench::RunBenchmarks(argc, argv);
  if (!runs) return 1;
  skyloft::bench::ReportMedianTime(*runs, "ProgressBarFrame/1280/720", "a frame in which one progress bar moves, drawn",
                                   0.5, "<= 0.5 ms", 3);
  skyloft::bench::ReportMedianTime(*runs, "RenderFrame/1280/720", "a frame drawn to RGBA 1280 x 720, 20 rows", 3,
                                   "<= 3 ms");
  skyloft::bench::ReportMedianTime(*runs, "ScreenshotWithSave",
                                   "a screenshot with its save, CPU of the process", 10, "<= 10 ms");
  skyloft::bench::ReportMedianTime(*runs, "ScreenshotFrameShare",
                                   "the frame that takes a screenshot, its share", 3, "<= 3 ms");
  return 0;
}
