// Showing 360 KB of release notes, as the update panel shows them: the label
// reads markup, its height is measured at the notes' width, and a 1280 x 720
// frame is drawn with it. Plain text beside notes of unclosed and unmatched
// tags, and beside notes of tags nested deep and closed: the hostile notes
// should cost about what plain notes of the same size cost. The markup
// conversion alone is measured for the same three texts.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>

#include "engine/io/console.h"
#include "engine/render/text_height.h"
#include "engine/render/ui_renderer.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/text/text_markup.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/text.h"
#include "bench_figures.h"
#include "median_reporter.h"

namespace {

using namespace engine;

constexpr size_t kNotesBytes = 360 * 1024;
constexpr float kNotesWidth = 1000;

std::string Repeat(const std::string& unit) {
  std::string out;
  while (out.size() < kNotesBytes) out += unit;
  return out;
}

// 0: plain; 1: unclosed and unmatched tags (ends without beginnings);
// 2: brackets that never close; 3: tags nested deep, all closed.
std::string Notes(int kind) {
  if (kind == 0) return Repeat("Fixed the download of large packages and the pause button. ");
  if (kind == 1) {
    // Tags opened and never closed, then end tags of tags never opened.
    std::string opened, ends;
    while (opened.size() + ends.size() < kNotesBytes) {
      opened += "<b>Fixed <i>the ";
      ends += "</size>download </color>of ";
    }
    return opened + ends;
  }
  if (kind == 2) return Repeat("When a < b and c < d the list is shorter. ");
  std::string open, close;
  while (open.size() + close.size() < kNotesBytes) {
    open += "<b><i>x ";
    close += "</i></b>";
  }
  return open + close;
}

const char* Name(int kind) {
  const char* names[] = {"plain", "unclosed and unmatched tags", "brackets that never close", "nested tags"};
  return names[kind];
}

void ShowNotes(benchmark::State& state) {
  Console::SetEcho(false);
  Scene::Current().Clear();
  auto* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto* viewport = SceneObject::Create("Viewport", canvas);
  auto* view = viewport->AddComponent<RectTransform>();
  view->sizeDelta = {kNotesWidth, 500};
  viewport->AddComponent<RectMask2D>();
  auto* content = SceneObject::Create("TxtContent", viewport);
  auto* place = content->AddComponent<RectTransform>();
  auto* label = content->AddComponent<RichText>();
  label->fontSize = 24;
  const std::string notes = Notes(static_cast<int>(state.range(0)));
  UIRenderer renderer;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  int round = 0;
  for (auto _ : state) {
    // A text of its own each round, so nothing is laid out from before.
    label->SetText(notes + std::to_string(round++));
    place->sizeDelta = {kNotesWidth, WrappedTextHeight(*label, kNotesWidth)};
    benchmark::DoNotOptimize(renderer.DrawScene(surface));
  }
  cairo_surface_destroy(surface);
  state.SetLabel(std::string("360 KB, ") + Name(static_cast<int>(state.range(0))) +
                 " (goal: about the plain notes' time)");
  Scene::Current().Clear();
}
BENCHMARK(ShowNotes)->DenseRange(0, 3)->Repetitions(3)->Unit(benchmark::kMillisecond);

void ConvertMarkup(benchmark::State& state) {
  const std::string notes = Notes(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RichTextToPangoMarkup(notes));
  state.SetLabel(std::string("360 KB, ") + Name(static_cast<int>(state.range(0))));
}
BENCHMARK(ConvertMarkup)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  auto runs = skyloft::bench::RunBenchmarks(argc, argv);
  if (!runs) return 1;
  const auto* plain = runs->Find("ShowNotes/0");
  FILE* out = runs->MachineReadable() ? stderr : stdout;
  for (int kind : {1, 2, 3}) {
    const auto* hostile = runs->Find("ShowNotes/" + std::to_string(kind));
    if (!plain || !hostile || !plain->Measured() || !hostile->Measured()) continue;
    const double ratio = hostile->MedianMs() / plain->MedianMs();
    char measured[160];
    std::snprintf(measured, sizeof measured, "%.2fx (%.1f ms against %.1f ms plain)", ratio, hostile->MedianMs(),
                  plain->MedianMs());
    skyloft::bench::ReportFigure(std::string("release notes of 360 KB, ") + Name(kind) + ", against plain", measured,
                                 "<= 2x", ratio <= 2, out);
  }
  return 0;
}
