// The widget layer's components in the field registry, as app components
// are: each type by name ("RectTransform", "Image", "Text", "RichText",
// "Button", "Toggle", "ToggleGroup", "Slider", "ScrollRect", "CanvasGroup",
// "Canvas", "RectMask2D", "EventTrigger", "Animator", "RaycastTarget", with
// the full names "engine.Image" and so on) with its settings. Settings that
// note their changes or sit behind a setter are written through it, so
// templates set them as callers do (an image's "fillAmount", a control's
// "interactable").
#pragma once

#include "engine/assets/template_references.h"
#include "engine/widgets/material.h"
#include "engine/widgets/sprite.h"

// Sprites and materials are set from assets ({"asset": "icons/Download"}).
SKYLOFT_ASSET_TYPE(engine::Sprite);
SKYLOFT_ASSET_TYPE(engine::Material);

namespace engine {

namespace reflect {
class TypeInfo;
}

// Registers them; runs once, later calls do nothing.
void RegisterWidgetTypes();

// Their descriptions (see reflect.h), for app components that derive from a
// widget: r.Base<engine::Button>() describes the widget's settings as theirs.
class UIBehaviour;
class Graphic;
class TextBase;
class Selectable;
class RectTransform;
class Image;
class RaycastTarget;
class Text;
class RichText;
class Button;
class Toggle;
class ToggleGroup;
class Slider;
class ScrollRect;
class CanvasGroup;
class Canvas;
class RectMask2D;
class EventTrigger;
class Animator;
const reflect::TypeInfo& SkyloftReflectType(UIBehaviour*);
const reflect::TypeInfo& SkyloftReflectType(Graphic*);
const reflect::TypeInfo& SkyloftReflectType(TextBase*);
const reflect::TypeInfo& SkyloftReflectType(Selectable*);
const reflect::TypeInfo& SkyloftReflectType(RectTransform*);
const reflect::TypeInfo& SkyloftReflectType(Image*);
const reflect::TypeInfo& SkyloftReflectType(RaycastTarget*);
const reflect::TypeInfo& SkyloftReflectType(Text*);
const reflect::TypeInfo& SkyloftReflectType(RichText*);
const reflect::TypeInfo& SkyloftReflectType(Button*);
const reflect::TypeInfo& SkyloftReflectType(Toggle*);
const reflect::TypeInfo& SkyloftReflectType(ToggleGroup*);
const reflect::TypeInfo& SkyloftReflectType(Slider*);
const reflect::TypeInfo& SkyloftReflectType(ScrollRect*);
const reflect::TypeInfo& SkyloftReflectType(CanvasGroup*);
const reflect::TypeInfo& SkyloftReflectType(Canvas*);
const reflect::TypeInfo& SkyloftReflectType(RectMask2D*);
const reflect::TypeInfo& SkyloftReflectType(EventTrigger*);
const reflect::TypeInfo& SkyloftReflectType(Animator*);

}  // namespace engine
