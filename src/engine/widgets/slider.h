// A slider: a value between minValue and maxValue, shown by a fill
// rectangle that stretches from the start and a handle at the value, set by
// pressing or dragging along the slider while interactable. onValueChanged
// carries every new value.
#pragma once

#include <memory>

#include "engine/widgets/selectable.h"
#include "engine/widgets/ui_event.h"

namespace engine {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  using Direction = SliderDirection;

  Slider() = default;
  Slider(const Slider& o)
      : IEventSystemHandler(),
        Selectable(o),
        IDragHandler(),
        IInitializePotentialDragHandler(),
        fillRect(o.fillRect),
        handleRect(o.handleRect),
        direction(o.direction),
        minValue(o.minValue),
        maxValue(o.maxValue),
        wholeNumbers(o.wholeNumbers),
        value(o.value) {}

  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  // Set by templates (kept in range from the creation hook on); at run time
  // SetValue also tells the listeners.
  float value = 0;
  UIEvent<float> onValueChanged;

  float Value() const { return value; }
  // Clamped to the range (and rounded with wholeNumbers).
  void SetValue(float newValue);
  void SetValueWithoutNotify(float newValue);
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;
  void RemapReferences(const CloneMap& map) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

  std::string TypeName() const override { return "Slider"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Slider>(*this); }

 private:
  void Set(float newValue, bool notify);
  void UpdateVisuals();
  void UpdateFromPointer(Vector2 canvasPoint);
};

}  // namespace engine

#include "engine/widgets/widget_reflect.h"
namespace engine {
SKYLOFT_REFLECT_ENUM(SliderDirection, "engine.SliderDirection", LeftToRight, RightToLeft, BottomToTop, TopToBottom)
SKYLOFT_REFLECT_BEGIN(Slider, "engine.Slider")
SKYLOFT_REFLECT_SELECTABLE_FIELDS(Slider)
r.Field("fillRect", &Slider::fillRect);
r.Field("handleRect", &Slider::handleRect);
r.Field("direction", &Slider::direction);
r.Field("minValue", &Slider::minValue);
r.Field("maxValue", &Slider::maxValue);
r.Field("wholeNumbers", &Slider::wholeNumbers);
r.Field("value", &Slider::value);
SKYLOFT_REFLECT_END()
}  // namespace engine
