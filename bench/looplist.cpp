// The per-frame check of a loop list (the package list's virtualisation)
// with 100, 10,000 and 1,000,000 items: a 720-high viewport over rows of 95
// with 5 between them. "Still" checks a list that does not move; "Scrolling"
// moves the content 37 units every frame, so rows leave the view and come
// back from the pool, wrapping round at the end. The cost must not grow with
// the number of items.
#include <benchmark/benchmark.h>

#include "app_main.h"

#include <memory>

#include "core/singleton_registry.h"
#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/image.h"
#include "engine/widgets/text.h"
#include "ui/list_item.h"
#include "ui/loop_list.h"

namespace {

using engine::SceneObject;

engine::SceneObject* Rect(const std::string& name, SceneObject* parent, engine::Vector2 size) {
  auto* obj = SceneObject::Create(name, parent);
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->sizeDelta = size;
  return obj;
}

struct ListSetup {
  MyFramework::LoopList* list = nullptr;
  engine::RectTransform* content = nullptr;
  std::shared_ptr<int> filled = std::make_shared<int>(0);
};

ListSetup Make(int count) {
  engine::Console::SetEcho(false);
  engine::Scene::Current().Clear();
  MyFramework::SingletonRegistry::ResetAll();
  engine::FrameLoop::Main().ResetForTests();
  ListSetup s;
  auto* viewport = Rect("Viewport", nullptr, {1200, 720});
  auto* content = Rect("ListInstall", viewport, {0, 0});
  auto* item = Rect("Item", content, {1200, 95});
  item->AddComponent<engine::Image>();
  item->AddComponent<MyFramework::ListItem>();
  Rect("TxtName", item, {600, 40})->AddComponent<engine::Text>();
  s.list = content->AddComponent<MyFramework::LoopList>();
  s.content = engine::GetRectTransform(content);
  s.list->onInitItem.AddListener([filled = s.filled](SceneObject* obj, int index) {
    // What a screen does when it fills a row in: set its label.
    obj->FindChild("TxtName")->GetComponent<engine::Text>()->text = "Package " + std::to_string(index);
    ++*filled;
  });
  s.list->SetItemCount(count);
  s.list->CheckView();
  return s;
}

void BM_LoopListCheckStill(benchmark::State& state) {
  ListSetup s = Make(static_cast<int>(state.range(0)));
  s.content->anchoredPosition = {0, static_cast<float>(state.range(0)) * 50};  // the middle of the list
  s.list->CheckView();
  for (auto _ : state) s.list->CheckView();
  state.counters["items"] = static_cast<double>(state.range(0));
  engine::Scene::Current().Clear();
}

void BM_LoopListCheckScrolling(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListSetup s = Make(count);
  const float end = static_cast<float>(count) * 100 - 720;
  float y = 0;
  int frames = 0;
  *s.filled = 0;
  for (auto _ : state) {
    y += 37;
    if (y > end) y = 0;
    s.content->anchoredPosition = {0, y};
    s.list->CheckView();
    ++frames;
  }
  state.counters["rows_bound_per_frame"] = frames ? static_cast<double>(*s.filled) / frames : 0;
  state.counters["pooled"] = static_cast<double>(s.list->Pool()->Size());
  engine::Scene::Current().Clear();
}

}  // namespace

BENCHMARK(BM_LoopListCheckStill)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_LoopListCheckScrolling)->Arg(100)->Arg(10000)->Arg(1000000);
SKYLOFT_BENCHMARK_MAIN()
