// Helpers for describing the widgets to the field registry, so templates can
// create them by type name and set their settings by field name. Fields a
// widget inherits are described under the widget's own type; controls
// derived from the widgets (outside the engine) reuse these lists:
//
//   SKYLOFT_REFLECT_BEGIN(MButton, "MyFramework.MButton")
//   SKYLOFT_REFLECT_BUTTON_FIELDS(MButton)
//   SKYLOFT_REFLECT_END()
#pragma once

#include "engine/assets/template_references.h"
#include "engine/reflect/reflect.h"

// A field declared in `Base`, described under `Type`.
#define SKYLOFT_REFLECT_BASE_FIELD(Type, Base, f) r.Field(#f, static_cast<decltype(Base::f) Type::*>(&Base::f));

#define SKYLOFT_REFLECT_GRAPHIC_FIELDS(Type)                    \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Graphic, color)    \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Graphic, raycastTarget) \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Graphic, material)

#define SKYLOFT_REFLECT_TEXT_FIELDS(Type)                                 \
  SKYLOFT_REFLECT_GRAPHIC_FIELDS(Type)                                    \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, text)              \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, font)              \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, fontSize)          \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, fontStyle)         \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, alignment)         \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, lineSpacing)       \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, horizontalOverflow) \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, verticalOverflow)  \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::TextBase, ellipsis)

#define SKYLOFT_REFLECT_SELECTABLE_FIELDS(Type)                              \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, interactable)      \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, transition)        \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, colors)            \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, spriteState)       \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, animationTriggers) \
  SKYLOFT_REFLECT_BASE_FIELD(Type, ::engine::Selectable, targetGraphic)

#define SKYLOFT_REFLECT_BUTTON_FIELDS(Type) SKYLOFT_REFLECT_SELECTABLE_FIELDS(Type)
