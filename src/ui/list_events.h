// The events of lists and list items. Each is a multicast event: handlers
// run in the order they were added, and every handler added at run time can
// be removed at once (RemoveAllListeners). A copied list or item starts with
// none.
#pragma once

#include <string>

#include "engine/scene/scene_object.h"
#include "engine/widgets/ui_event.h"

namespace MyFramework {

// Raised by a list, with the item's scene object and its index.
class InitItem : public engine::UIEvent<engine::SceneObject*, int> {};
class ItemButtonClick : public engine::UIEvent<engine::SceneObject*, int, engine::SceneObject*, std::string> {};
class SelectItem : public engine::UIEvent<engine::SceneObject*, int> {};
class HoverItem : public engine::UIEvent<engine::SceneObject*, int> {};
class DisHoverItem : public engine::UIEvent<engine::SceneObject*, int> {};

// Raised by an item.
class Init : public engine::UIEvent<> {};
// The button's object name, the button's scene object.
class BtnClick : public engine::UIEvent<std::string, engine::SceneObject*> {};
class Select : public engine::UIEvent<> {};
class Hover : public engine::UIEvent<> {};
class DisHover : public engine::UIEvent<> {};

}  // namespace MyFramework
