#include "engine/render/draw_inputs.h"

#include <cmath>
#include <cstring>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"

namespace engine {

void DrawInputs::Begin() {
  complete_ = false;
  unordered_ = false;
  generation_ = SceneObject::TreeGeneration();
  rects_.clear();
  settings_.clear();
}

void DrawInputs::ValueOf(const SettingRead& read, float& number, uintptr_t& value) {
  number = 0;
  value = 0;
  switch (read.kind) {
    case Kind::Group: {
      auto* g = static_cast<const CanvasGroup*>(read.component);
      number = g->alpha;
      value = g->ignoreParentGroups ? 1u : 0u;
      break;
    }
    case Kind::Graphic: value = static_cast<const Graphic*>(read.component)->Enabled() ? 1u : 0u; break;
    case Kind::Mask: value = static_cast<const RectMask2D*>(read.component)->Enabled() ? 1u : 0u; break;
    case Kind::Scroll:
      value = reinterpret_cast<uintptr_t>(static_cast<const ScrollRect*>(read.component)->viewport);
      break;
    case Kind::Canvas:
      value = static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<const Canvas*>(read.component)->sortingOrder));
      break;
  }
}

void DrawInputs::Read(const RectTransform& rect) {
  const RectRead& r = rects_.emplace_back(RectRead{&rect, rect.LayoutValues()});
  for (float v : r.values) unordered_ |= std::isnan(v);
}

void DrawInputs::Add(const Component* component, Kind kind) {
  SettingRead& r = settings_.emplace_back();
  r.component = component;
  r.kind = kind;
  ValueOf(r, r.number, r.value);
  unordered_ |= std::isnan(r.number);
}

void DrawInputs::Read(const CanvasGroup& group) { Add(&group, Kind::Group); }
void DrawInputs::Read(const Graphic& graphic) { Add(&graphic, Kind::Graphic); }
void DrawInputs::Read(const RectMask2D& mask) { Add(&mask, Kind::Mask); }
void DrawInputs::Read(const ScrollRect& scroll) { Add(&scroll, Kind::Scroll); }
void DrawInputs::Read(const Canvas& canvas) { Add(&canvas, Kind::Canvas); }

bool DrawInputs::Unchanged() const {
  // Every component recorded still exists while the generation stands.
  if (!complete_ || unordered_ || generation_ != SceneObject::TreeGeneration()) return false;
  // With no NaN recorded, the same bits are the same values (and values
  // that are equal with other bits, 0 and -0, read as changed: a walk more,
  // nothing missed).
  for (const RectRead& r : rects_) {
    const std::array<float, 12> now = r.rect->LayoutValues();
    if (std::memcmp(now.data(), r.values.data(), sizeof now) != 0) return false;
  }
  for (const SettingRead& s : settings_) {
    float number;
    uintptr_t value;
    ValueOf(s, number, value);
    if (std::memcmp(&number, &s.number, sizeof number) != 0 || value != s.value) return false;
  }
  return true;
}

}  // namespace engine
