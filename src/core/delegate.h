// The framework's delegates and multicast events are the engine's own: the
// widgets raise the same kind of event that the framework's subsystems use, so
// one comparable delegate type serves both. This header brings them into the
// framework's namespace.
#pragma once

#include "engine/events/delegate.h"
#include "engine/events/multicast_event.h"

namespace MyFramework {

using engine::Delegate;
using engine::MulticastEvent;

}  // namespace MyFramework
