// Template parts of the event system (included by event_system.h).
#pragma once

#include <exception>
#include <string>

#include "engine/io/console.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/ui_behaviour.h"

namespace engine {

namespace detail {
// Only a UIBehaviour has its enabled flag looked at; other components take events until they are
// destroyed.
inline bool TakesEvents(const Component* c) {
  if (c->IsDestroyed()) return false;
  if (auto* ui = dynamic_cast<const UIBehaviour*>(c)) return ui->Enabled();
  return true;
}
}  // namespace detail

template <typename I>
SceneObject* FindEventHandler(SceneObject* obj) {
  for (SceneObject* o = obj; o; o = o->Parent()) {
    // An inactive or destroyed object is passed over, and the search goes on with its parent.
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (auto& c : o->Components()) {
      if (dynamic_cast<I*>(c.get()) && detail::TakesEvents(c.get())) return o;
    }
  }
  return nullptr;
}

template <typename I>
bool ExecuteEvent(SceneObject* obj, PointerEventData& data, void (I::*fn)(PointerEventData&)) {
  if (!obj || obj->IsDestroyed() || !obj->ActiveInHierarchy()) return false;
  // Keeps the object alive through the loop, as a handler may drop the last other reference to it.
  auto keep = obj->shared_from_this();
  // Taken by value, so handlers that add or remove components do not disturb the walk.
  auto comps = obj->Components();
  bool any = false;
  for (auto& c : comps) {
    auto* handler = dynamic_cast<I*>(c.get());
    // Checked just before each call, so a component that an earlier handler disabled or destroyed
    // is skipped.
    if (!handler || !detail::TakesEvents(c.get())) continue;
    any = true;
    try {
      (handler->*fn)(data);
    } catch (const std::exception& ex) {
      Console::Exception(ex.what(), "in a pointer event of " + obj->Name());
    } catch (...) {
      Console::Exception("unknown exception", "in a pointer event of " + obj->Name());
    }
  }
  return any;
}

}  // namespace engine
