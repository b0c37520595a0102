// A slider: a value between minValue and maxValue, shown by a fill
// rectangle that stretches from the start and a handle at the value, set by
// pressing or dragging along the slider while interactable. onValueChanged
// carries every new value.
#pragma once

#include <memory>

#include "engine/widgets/selectable.h"
#include "engine/widgets/ui_event.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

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
        value_(o.value_) {}

  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float Value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers).
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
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
  void Set(float value, bool notify);
  void UpdateVisuals();
  void UpdateFromPointer(Vector2 canvasPoint);
  float value_ = 0;
};

}  // namespace engine
