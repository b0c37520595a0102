// Makes sure every component type of the widget layer (and the engine's
// rectangle and audio player) is in the field registry, whichever of their
// headers the program happens to include. Templates call it before they
// look component types up by name.
#pragma once

namespace engine {

void RegisterWidgetTypes();

}  // namespace engine
