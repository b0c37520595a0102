// Builds small UI trees for the widget tests: a canvas and rectangles placed
// by their lower-left corner in canvas coordinates.
#pragma once

#include <string>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/image.h"
#include "support/engine_test.h"

namespace skyloft::testing {

inline engine::SceneObject* MakeCanvas(const std::string& name = "Canvas") {
  auto* obj = engine::SceneObject::Create(name);
  obj->AddComponent<engine::RectTransform>();
  obj->AddComponent<engine::Canvas>();
  return obj;
}

// An object under `parent` whose rectangle, anchored at the parent's
// lower-left corner, starts at (x, y) relative to that corner.
inline engine::SceneObject* MakeRect(engine::SceneObject* parent, const std::string& name, float x, float y, float w,
                                     float h) {
  auto* obj = engine::SceneObject::Create(name, parent);
  auto* rt = obj->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {x, y};
  rt->sizeDelta = {w, h};
  return obj;
}

inline engine::Image* MakeImage(engine::SceneObject* parent, const std::string& name, float x, float y, float w, float h,
                                engine::Color color = engine::Color::White()) {
  auto* img = MakeRect(parent, name, x, y, w, h)->AddComponent<engine::Image>();
  img->color = color;
  return img;
}

// A test with a fresh engine (event system included) and one canvas.
class CanvasTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    canvas = MakeCanvas();
  }
  engine::SceneObject* canvas = nullptr;
};

// The centre of an object's rectangle in canvas coordinates.
inline engine::Vector2 CenterOf(engine::SceneObject* obj) {
  return obj->GetComponent<engine::RectTransform>()->CanvasRect().Center();
}

}  // namespace skyloft::testing
