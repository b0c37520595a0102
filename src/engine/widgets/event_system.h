// The event system: turns pointer input (from the window, or from tests)
// into enter, exit, down, up, click, drag and scroll events on the topmost
// control under the pointer.
//
// A hit is the last-drawn graphic that is a raycast target, active, inside
// every clipping viewport above it and not under a canvas group that blocks
// raycasts. Each event goes to the nearest object, from the hit upwards,
// that takes it. A drag that starts (the pointer moved 10 units with the
// button down) takes over the press: the pressed control gets its up event
// and no click. Control-level rules (interactable flags) are the controls'
// own. Positions are canvas coordinates (see Canvas).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/widgets/event_handlers.h"
#include "engine/widgets/pointer_event_data.h"

namespace engine {

class Graphic;
class SceneObject;
class SceneWalk;

class EventSystem {
 public:
  static EventSystem& Current();

  float dragThreshold = 10;

  void PointerMove(Vector2 position);
  void PointerDown(Vector2 position, PointerButton button = PointerButton::Left);
  void PointerUp(Vector2 position, PointerButton button = PointerButton::Left);
  // Wheel movement in canvas units (positive y: scrolled away from the user).
  void Scroll(Vector2 position, Vector2 delta);
  // Down and up at one place.
  void Click(Vector2 position);
  // Down at `from`, moves in `steps` steps to `to`, up there.
  void Drag(Vector2 from, Vector2 to, int steps = 10);
  // A key press that uses the selected control (Enter, Space): a click on it.
  void Submit();
  // Tab (+1) and Shift-Tab (-1): selects the next or previous interactable
  // control of the navigation scope in reading order (top to bottom, then
  // left to right), wrapping round; with nothing selected Tab takes the
  // first and Shift-Tab the last. A control in a scroll view is scrolled
  // into view.
  void MoveSelection(int direction);
  // Escape: runs `cancelHandler` when there is one.
  void Cancel();
  // The controls Tab moves through: those below the object this returns
  // (the topmost panel); every canvas when it is empty or returns none.
  std::function<SceneObject*()> navigationScope;
  std::function<void()> cancelHandler;
  // The controls MoveSelection would go through, in its order.
  std::vector<SceneObject*> NavigableControls() const;
  // Drops the selection when it is `root` or an object below it (a row
  // recycled for other data keeps nothing of its old selection).
  void DropSelectionWithin(SceneObject* root);
  // The pointer left the window: everything hovered gets its exit.
  void PointerLeft();
  // Re-reads what is under a pointer that stands still while the content
  // moves (once per frame, from the window). The pointer's last hit is kept
  // while the scene has not changed (see SceneWalk).
  void Refresh();

  // The topmost graphic under a canvas point, or none.
  Graphic* Raycast(Vector2 position) const;
  // Every graphic under the point, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 position) const;

  SceneObject* CurrentSelected() const { return selected_.lock().get(); }
  void SetSelected(SceneObject* obj);
  // The objects the pointer is over, innermost first.
  std::vector<SceneObject*> Hovered() const;
  bool PointerInside() const { return hasPointer_; }
  const PointerEventData& Data() const { return data_; }

  // Forgets the pointer and the selection (tests, scene changes).
  void Reset();

 private:
  EventSystem() = default;
  void UpdateHover(SceneObject* hit);
  void Sync();
  // Graphics that can take a hit at `position`, in drawing order.
  void CollectAllHits(Vector2 position, std::vector<Graphic*>& hits) const;
  // Per group of the walk, whether it or a group above it that counts keeps
  // pointers out.
  const std::vector<char>& GroupsBlocking(const SceneWalk& walk) const;
  // The topmost graphic under the pointer at `position`: the last one found
  // while the scene and the point are as they were then.
  Graphic* HitUnderPointer(Vector2 position);

  PointerEventData data_;
  std::weak_ptr<SceneObject> enter_, press_, rawPress_, drag_, selected_, lastClick_;
  std::vector<std::weak_ptr<SceneObject>> hovered_;
  bool buttonDown_ = false;
  bool hasPointer_ = false;
  Graphic* lastHit_ = nullptr;
  Vector2 lastHitPoint_;
  uint64_t lastHitStamp_ = 0;
  bool lastHitValid_ = false;
  std::vector<Graphic*> hitScratch_;
  mutable std::vector<char> blocking_;
  mutable uint64_t blockingStamp_ = 0;
};

// The nearest object from `obj` upwards with an active component that takes
// event kind I; none when there is none.
template <typename I>
SceneObject* FindEventHandler(SceneObject* obj);

// Sends event kind I to the active components of `obj` that take it.
// Exceptions from handlers are reported to the console. Returns whether any
// component took it.
template <typename I>
bool ExecuteEvent(SceneObject* obj, PointerEventData& data, void (I::*fn)(PointerEventData&));

}  // namespace engine

#include "engine/widgets/event_system_impl.h"
