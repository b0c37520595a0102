// What the event system knows about the pointer when it sends an event.
// Positions are in canvas units (1280 x 720, y up).
#pragma once

#include "engine/scene/geometry.h"

namespace engine {

class SceneObject;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
  Vector2 position;
  Vector2 delta;           // movement since the last event
  Vector2 pressPosition;   // where the button went down
  Vector2 scrollDelta;     // wheel movement, in canvas units (y up = away)
  PointerButton button = PointerButton::Left;
  SceneObject* pointerEnter = nullptr;    // object under the pointer
  SceneObject* pointerPress = nullptr;    // object that took the press
  SceneObject* pointerDrag = nullptr;     // object that takes the drag
  SceneObject* rawPointerPress = nullptr; // object hit at press time
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = 0;
  bool used = false;
  void Use() { used = true; }
};

}  // namespace engine
