// A scroll view: a content rectangle moved inside a viewport by dragging and
// by the wheel. Elastic movement lets the content be pulled past its ends
// and springs it back when let go; inertia keeps it moving after a drag and
// slows it down. The viewport clips what is drawn of the content.
//
// The content's anchoredPosition is where it stands: for a vertical list
// whose content is anchored and pivoted at the top, y is 0 at the first row
// and grows towards later rows; during an overscroll past the start it goes
// below 0.
#pragma once

#include <memory>

#include "engine/widgets/event_handlers.h"
#include "engine/widgets/ui_behaviour.h"
#include "engine/widgets/ui_event.h"

namespace engine {

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  ScrollRect() = default;
  ScrollRect(const ScrollRect& o)
      : IEventSystemHandler(),
        UIBehaviour(o),
        content(o.content),
        viewport(o.viewport),
        horizontal(o.horizontal),
        vertical(o.vertical),
        movementType(o.movementType),
        elasticity(o.elasticity),
        inertia(o.inertia),
        decelerationRate(o.decelerationRate),
        scrollSensitivity(o.scrollSensitivity) {}

  RectTransform* content = nullptr;
  // The clipping area; the scroll view's own rectangle when left empty.
  Noted<RectTransform*> viewport{this, nullptr};
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;        // seconds the spring-back takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // fraction of the speed left after a second
  float scrollSensitivity = 1;      // content units per wheel unit
  UIEvent<Vector2> onValueChanged;  // the normalised position

  Vector2 Velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool Dragging() const { return dragging_; }

  // 0 at the start (top or left) to 1 at the end.
  Vector2 NormalizedPosition() const;
  void SetNormalizedPosition(Vector2 position);
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v);
  // Moves the content the least that brings a canvas rectangle of it into
  // the view (as far as the content reaches).
  void ScrollIntoView(const Rect& canvasRect);

  RectTransform* ViewRect() const;

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  std::string TypeName() const override { return "ScrollRect"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<ScrollRect>(*this); }

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 Size() const { return max - min; }
  };
  Bounds ContentBounds() const;
  Bounds ViewBounds() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);

  Vector2 velocity_{0, 0};
  Vector2 pointerStartLocal_{0, 0};
  Vector2 contentStart_{0, 0};
  Vector2 prevPosition_{0, 0};
  bool dragging_ = false;
};

}  // namespace engine
