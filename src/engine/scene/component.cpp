/*
 * Ties each component to one heap token, alive_, which its routines are started with and whose
 * address later picks them out to be stopped.
 */
#include "engine/scene/component.h"

#include <typeinfo>

#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"

namespace engine {

Component::Component() : alive_(std::make_shared<char>(0)) {}
Component::~Component() = default;

const std::string& Component::ObjectName() const {
  static const std::string none;
  return object_ ? object_->Name() : none;
}

bool Component::StartRoutine(Routine routine) {
  // False here reads the same to the caller as a routine that ended in its first step.
  if (destroyed_ || !alive_) return false;
  std::string hostName = object_ ? object_->Name() : TypeName();
  return FrameLoop::Main().Routines().Start(std::move(routine), alive_, std::move(hostName));
}

void Component::StopAllRoutines() { FrameLoop::Main().Routines().StopAll(alive_.get()); }

std::string Component::TypeName() const { return typeid(*this).name(); }

}  // namespace engine
