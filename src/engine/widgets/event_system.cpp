#include "engine/widgets/event_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/loop/frame_loop.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/scene_walk.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/selectable.h"

namespace engine {

namespace {

bool SameBits(Vector2 a, Vector2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An object can be marked destroyed while something still holds it, so a live reference alone is
// not enough. The raw pointer returned does not keep the object alive.
SceneObject* Lock(const std::weak_ptr<SceneObject>& w) {
  auto s = w.lock();
  return s && !s->IsDestroyed() ? s.get() : nullptr;
}

std::weak_ptr<SceneObject> WeakOf(SceneObject* obj) { return obj ? obj->weak_from_this() : std::weak_ptr<SceneObject>(); }

}  // namespace

EventSystem& EventSystem::Current() {
  static EventSystem system;
  return system;
}

void EventSystem::Reset() {
  data_ = {};
  navigationScope = nullptr;
  cancelHandler = nullptr;
  enter_.reset();
  press_.reset();
  rawPress_.reset();
  drag_.reset();
  selected_.reset();
  lastClick_.reset();
  hovered_.clear();
  buttonDown_ = false;
  hasPointer_ = false;
  lastHitValid_ = false;
}

// The hit tests' own rules over the scene's walk: a graphic takes hits when
// it is a raycast target inside its clip and every canvas group over it
// lets pointers through (a group's alpha does not matter: a panel fading in
// from alpha 0 takes clicks). A group that ignores parent groups ends the
// look upwards.
const std::vector<char>& EventSystem::GroupsBlocking(const SceneWalk& walk) const {
  if (blockingStamp_ == walk.Stamp() && blocking_.size() == walk.Groups().size()) return blocking_;
  const auto& groups = walk.Groups();
  blocking_.resize(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    const CanvasGroup& g = *groups[i].group;
    const uint32_t above = groups[i].above;
    blocking_[i] = !g.blocksRaycasts || (!g.ignoreParentGroups && above != SceneWalk::kNone && blocking_[above]);
  }
  blockingStamp_ = walk.Stamp();
  return blocking_;
}

void EventSystem::CollectAllHits(Vector2 position, std::vector<Graphic*>& hits) const {
  const SceneWalk& walk = SceneWalk::Scene();
  const std::vector<char>& blocking = GroupsBlocking(walk);
  for (const SceneWalk::Item& item : walk.Items()) {
    Graphic* g = item.graphic;
    if (!g->raycastTarget || !item.ClipContains(position)) continue;
    if (item.group != SceneWalk::kNone && blocking[item.group]) continue;
    if (g->HitTest(position)) hits.push_back(g);
  }
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 position) const {
  std::vector<Graphic*> hits;
  CollectAllHits(position, hits);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Graphic* EventSystem::HitUnderPointer(Vector2 position) {
  // The scene as it was and the point where it was: the same hit.
  if (lastHitValid_ && lastHitStamp_ == ChangeCounted::SceneChanges() && SameBits(position, lastHitPoint_)) {
    return lastHit_;
  }
  hitScratch_.clear();
  CollectAllHits(position, hitScratch_);
  lastHit_ = hitScratch_.empty() ? nullptr : hitScratch_.back();
  lastHitPoint_ = position;
  lastHitStamp_ = SceneWalk::Scene().Stamp();
  lastHitValid_ = true;
  return lastHit_;
}

Graphic* EventSystem::Raycast(Vector2 position) const {
  auto hits = RaycastAll(position);
  return hits.empty() ? nullptr : hits.front();
}

// Run after the weak references change and before handlers are called, so that they see the
// current targets, with destroyed ones as null.
void EventSystem::Sync() {
  data_.pointerEnter = Lock(enter_);
  data_.pointerPress = Lock(press_);
  data_.rawPointerPress = Lock(rawPress_);
  data_.pointerDrag = Lock(drag_);
}

std::vector<SceneObject*> EventSystem::Hovered() const {
  std::vector<SceneObject*> out;
  for (auto& w : hovered_) {
    if (auto* o = Lock(w)) out.push_back(o);
  }
  return out;
}

// Moves the hover chain from the old hit to `hit`, exits before enters. With A, Panel and Root
// hovered and B, another child of Panel, hit next, A gets its exit, B its enter, and Panel and
// Root get nothing; `hovered_` becomes B, Panel, Root.
void EventSystem::UpdateHover(SceneObject* hit) {
  SceneObject* old = Lock(enter_);
  // Two nulls do not return here: the old hit may have been destroyed while its ancestors are
  // still hovered and need their exit.
  if (hit == old && hit) return;
  // Exit every hovered object that is not an ancestor-or-self of the new hit.
  auto isAncestorOfHit = [hit](SceneObject* o) {
    for (SceneObject* p = hit; p; p = p->Parent()) {
      if (p == o) return true;
    }
    return false;
  };
  std::vector<std::weak_ptr<SceneObject>> stay;
  std::vector<SceneObject*> exited;
  for (auto& w : hovered_) {
    SceneObject* o = Lock(w);
    if (!o) continue;
    if (hit && isAncestorOfHit(o)) {
      stay.push_back(w);
    } else {
      exited.push_back(o);
    }
  }
  // The new state is stored before any handler runs, so a handler that asks for Hovered or reads
  // `data_` no longer finds the exited objects.
  hovered_ = stay;
  enter_ = WeakOf(hit);
  Sync();
  for (SceneObject* o : exited) ExecuteEvent<IPointerExitHandler>(o, data_, &IPointerExitHandler::OnPointerExit);
  if (!hit) return;
  // Enter the new hit and its ancestors that were not hovered yet, innermost
  // first.
  std::vector<SceneObject*> entered;
  for (SceneObject* p = hit; p; p = p->Parent()) {
    bool already = std::any_of(hovered_.begin(), hovered_.end(), [p](auto& w) { return Lock(w) == p; });
    if (!already) entered.push_back(p);
  }
  std::vector<std::weak_ptr<SceneObject>> chain;
  for (SceneObject* p = hit; p; p = p->Parent()) chain.push_back(WeakOf(p));
  hovered_ = chain;
  for (SceneObject* o : entered) ExecuteEvent<IPointerEnterHandler>(o, data_, &IPointerEnterHandler::OnPointerEnter);
}

void EventSystem::PointerMove(Vector2 position) {
  data_.delta = position - data_.position;
  data_.position = position;
  data_.used = false;
  hasPointer_ = true;
  Graphic* hit = HitUnderPointer(position);
  UpdateHover(hit ? hit->GetSceneObject() : nullptr);
  if (!buttonDown_) return;
  SceneObject* drag = Lock(drag_);
  // The distance is measured from the press position, not from the last move. Pressed at (0, 0), a
  // move to (6, 0) is 6 units and starts nothing; going on to (6, 8) makes 10 and starts the drag.
  if (drag && !data_.dragging &&
      (!data_.useDragThreshold || (position - data_.pressPosition).Magnitude() >= dragThreshold)) {
    Sync();
    ExecuteEvent<IBeginDragHandler>(drag, data_, &IBeginDragHandler::OnBeginDrag);
    // Set after OnBeginDrag, so that handler still sees `dragging` false. The same move then goes
    // on to send the first OnDrag.
    data_.dragging = true;
    SceneObject* press = Lock(press_);
    // An object that takes both the press and the drag keeps its press, and stays eligible for a
    // click unless a handler clears the flag.
    if (press && press != drag) {
      ExecuteEvent<IPointerUpHandler>(press, data_, &IPointerUpHandler::OnPointerUp);
      data_.eligibleForClick = false;
      press_.reset();
      rawPress_.reset();
    }
  }
  // Locked again because the handlers above may have destroyed the drag target.
  if (data_.dragging && (drag = Lock(drag_))) {
    Sync();
    ExecuteEvent<IDragHandler>(drag, data_, &IDragHandler::OnDrag);
  }
}

void EventSystem::PointerDown(Vector2 position, PointerButton button) {
  // Runs before `buttonDown_` is set, so moving to the press position updates the hover without
  // counting towards a drag of this press.
  PointerMove(position);
  buttonDown_ = true;
  data_.button = button;
  data_.pressPosition = position;
  data_.delta = {0, 0};
  data_.eligibleForClick = true;
  data_.dragging = false;
  // Set before the handlers run, so one of them, such as OnInitializePotentialDrag, can clear it
  // to let the drag start at the next move.
  data_.useDragThreshold = true;
  SceneObject* hit = Lock(enter_);

  // Pressing elsewhere than on the selected control deselects it. A press
  // selects nothing itself: only the keyboard selects, and a selected
  // control always shows its focus ring.
  if (FindEventHandler<ISelectHandler>(hit) != CurrentSelected()) SetSelected(nullptr);

  SceneObject* press = FindEventHandler<IPointerDownHandler>(hit);
  // An object that takes clicks but not presses still has to be remembered as pressed, or
  // PointerUp would never click it.
  if (!press) press = FindEventHandler<IPointerClickHandler>(hit);
  double now = FrameLoop::Main().Time();
  // Time runs from press to press, and the earlier press must have ended in a click on the same
  // object. Clicks on one button pressed at 1.0, 1.2 and 1.4 seconds count 1, 2, 3; a press at 1.9
  // starts again at 1.
  if (press && press == Lock(lastClick_) && now - data_.clickTime < 0.3) {
    ++data_.clickCount;
  } else {
    data_.clickCount = 1;
  }
  data_.clickTime = now;
  press_ = WeakOf(press);
  rawPress_ = WeakOf(hit);
  drag_ = WeakOf(FindEventHandler<IDragHandler>(hit));
  Sync();
  if (press) ExecuteEvent<IPointerDownHandler>(press, data_, &IPointerDownHandler::OnPointerDown);
  if (SceneObject* drag = Lock(drag_)) {
    ExecuteEvent<IInitializePotentialDragHandler>(drag, data_, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
  }
}

void EventSystem::PointerUp(Vector2 position, PointerButton button) {
  // Runs while the button still counts as down, so the last stretch of movement can start or
  // continue a drag. The press is read only afterwards, since that drag may have taken it over.
  PointerMove(position);
  data_.button = button;
  buttonDown_ = false;
  SceneObject* hit = Lock(enter_);
  SceneObject* press = Lock(press_);
  Sync();
  if (press) ExecuteEvent<IPointerUpHandler>(press, data_, &IPointerUpHandler::OnPointerUp);
  SceneObject* clickHandler = FindEventHandler<IPointerClickHandler>(hit);
  // A click needs the pressed object to be the nearest click taker under the release point as
  // well; releasing over another control gives only the up event.
  if (press && press == clickHandler && data_.eligibleForClick) {
    lastClick_ = WeakOf(press);
    ExecuteEvent<IPointerClickHandler>(press, data_, &IPointerClickHandler::OnPointerClick);
  }
  SceneObject* drag = Lock(drag_);
  if (drag && data_.dragging) ExecuteEvent<IEndDragHandler>(drag, data_, &IEndDragHandler::OnEndDrag);
  data_.eligibleForClick = false;
  data_.dragging = false;
  press_.reset();
  rawPress_.reset();
  drag_.reset();
  Sync();
}

void EventSystem::Scroll(Vector2 position, Vector2 delta) {
  PointerMove(position);
  data_.scrollDelta = delta;
  SceneObject* target = FindEventHandler<IScrollHandler>(Lock(enter_));
  Sync();
  if (target) ExecuteEvent<IScrollHandler>(target, data_, &IScrollHandler::OnScroll);
  // Cleared so that later events do not carry this wheel movement.
  data_.scrollDelta = {0, 0};
}

void EventSystem::Click(Vector2 position) {
  PointerDown(position);
  PointerUp(position);
}

void EventSystem::Drag(Vector2 from, Vector2 to, int steps) {
  PointerDown(from);
  steps = std::max(1, steps);
  // Starts at 1 because PointerDown has already been at `from`. With 4 steps the moves land at
  // 0.25, 0.5, 0.75 and 1 of the way.
  for (int i = 1; i <= steps; ++i) PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / steps));
  PointerUp(to);
}

void EventSystem::Submit() {
  SceneObject* selected = CurrentSelected();
  if (!selected) return;
  // Works on a copy, so the selected control appears as pressed to the click handlers without
  // disturbing a real press in `data_`.
  PointerEventData data = data_;
  data.button = PointerButton::Left;
  data.pointerPress = selected;
  ExecuteEvent<IPointerClickHandler>(selected, data, &IPointerClickHandler::OnPointerClick);
}

namespace {

bool Navigable(SceneObject* obj) {
  if (!obj || obj->IsDestroyed() || !obj->ActiveInHierarchy()) return false;
  auto* sel = obj->GetComponent<Selectable>();
  if (!sel || !sel->IsActive() || !sel->IsInteractable()) return false;
  // Under a canvas group that lets no pointer through, it cannot be clicked
  // either.
  for (SceneObject* o = obj; o; o = o->Parent()) {
    bool stop = false;
    for (auto* g : o->GetComponents<CanvasGroup>()) {
      if (!g->blocksRaycasts) return false;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  return true;
}

// A control that cannot be selected does not hide its children, but an inactive object ends the
// walk for everything below it.
void CollectNavigable(SceneObject* obj, std::vector<SceneObject*>& out) {
  if (obj->IsDestroyed() || !obj->ActiveSelf()) return;
  if (Navigable(obj)) out.push_back(obj);
  for (auto& child : obj->Children()) CollectNavigable(child.get(), out);
}

}  // namespace

std::vector<SceneObject*> EventSystem::NavigableControls() const {
  std::vector<SceneObject*> out;
  SceneObject* scope = navigationScope ? navigationScope() : nullptr;
  if (scope) {
    // An inactive scope gives an empty list instead of falling back to the canvases; MoveSelection
    // then clears the selection.
    if (scope->ActiveInHierarchy()) CollectNavigable(scope, out);
  } else {
    for (Canvas* canvas : Canvas::ActiveCanvases()) CollectNavigable(canvas->GetSceneObject(), out);
  }
  auto centre = [](SceneObject* o) {
    auto* rt = o->GetComponent<RectTransform>();
    return rt ? rt->CanvasRect().Center() : Vector2{0, 0};
  };
  // Reading order; rows within a few units count as one line.
  std::stable_sort(out.begin(), out.end(), [&](SceneObject* a, SceneObject* b) {
    Vector2 ca = centre(a), cb = centre(b);
    if (std::abs(ca.y - cb.y) > 4) return ca.y > cb.y;
    return ca.x < cb.x;
  });
  return out;
}

void EventSystem::MoveSelection(int direction) {
  auto controls = NavigableControls();
  if (controls.empty()) {
    SetSelected(nullptr);
    return;
  }
  const int n = static_cast<int>(controls.size());
  auto at = std::find(controls.begin(), controls.end(), CurrentSelected());
  int next;
  if (at == controls.end()) {
    next = direction >= 0 ? 0 : n - 1;
  } else {
    // Adding `n` before the second remainder keeps the index from going negative: with 3 controls,
    // stepping back from 0 gives (-1 + 3) % 3 = 2.
    next = ((static_cast<int>(at - controls.begin()) + (direction >= 0 ? 1 : -1)) % n + n) % n;
  }
  SceneObject* target = controls[next];
  // Starts at the parent, so a scroll view that is itself the target does not scroll to itself.
  // Only the nearest active one scrolls.
  for (SceneObject* o = target->Parent(); o; o = o->Parent()) {
    if (auto* scroll = o->GetComponent<ScrollRect>(); scroll && scroll->IsActive()) {
      if (auto* rt = target->GetComponent<RectTransform>()) scroll->ScrollIntoView(rt->CanvasRect());
      break;
    }
  }
  SetSelected(target);
}

void EventSystem::Cancel() {
  if (cancelHandler) cancelHandler();
}

// Climbs from the selection instead of searching below `root`, so the cost is the depth of one
// object. A null `root` does nothing.
void EventSystem::DropSelectionWithin(SceneObject* root) {
  SceneObject* selected = CurrentSelected();
  for (SceneObject* o = selected; o && root; o = o->Parent()) {
    if (o == root) {
      SetSelected(nullptr);
      return;
    }
  }
}

// Clearing `hasPointer_` keeps Refresh from hovering again at the old position. A press or drag in
// progress is kept and goes on with the next PointerMove.
void EventSystem::PointerLeft() {
  hasPointer_ = false;
  UpdateHover(nullptr);
}

// Updates only the hover; position, delta and any drag stay as the last PointerMove left them.
void EventSystem::Refresh() {
  if (!hasPointer_) return;
  Graphic* hit = HitUnderPointer(data_.position);
  UpdateHover(hit ? hit->GetSceneObject() : nullptr);
}

void EventSystem::SetSelected(SceneObject* obj) {
  SceneObject* old = CurrentSelected();
  if (old == obj) return;
  selected_ = WeakOf(obj);
  // The focus ring goes with the selection: what is drawn changed.
  ChangeCounted::NoteSceneChange();
  Sync();
  if (old) ExecuteEvent<IDeselectHandler>(old, data_, &IDeselectHandler::OnDeselect);
  if (obj) ExecuteEvent<ISelectHandler>(obj, data_, &ISelectHandler::OnSelect);
}

}  // namespace engine
