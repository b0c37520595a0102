// The root of a UI: everything under a canvas is laid out in its 1280 x 720
// units and drawn by the renderer, canvas by canvas in sorting order (root
// order for equal orders). A root canvas covers the reference size centred
// on the origin: canvas coordinates run from (-640, -360) at the lower left
// to (640, 360) at the upper right.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/geometry.h"

namespace engine {

class SceneObject;

class Canvas : public Component {
 public:
  static constexpr Vector2 kReferenceSize{1280, 720};

  Canvas() = default;
  Canvas(const Canvas&) = default;

  Noted<int> sortingOrder{this, 0};

  void Awake() override;

  // Every active root canvas of the scene, in drawing order.
  static std::vector<Canvas*> ActiveCanvases();

  std::string TypeName() const override { return "Canvas"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Canvas>(*this); }
};

}  // namespace engine
