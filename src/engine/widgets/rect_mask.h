// Clips the drawing of everything under an object to the object's rectangle,
// and keeps pointers from reaching the parts outside it. Scroll views clip to
// their viewport this way (the viewport of a scroll view clips even without
// one).
#pragma once

#include <memory>

#include "engine/widgets/ui_behaviour.h"

namespace engine {

class RectMask2D : public UIBehaviour {
 public:
  RectMask2D() = default;
  RectMask2D(const RectMask2D&) = default;
  std::string TypeName() const override { return "RectMask2D"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<RectMask2D>(*this); }
};

}  // namespace engine
