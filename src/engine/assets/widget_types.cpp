#include "engine/assets/widget_types.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "engine/assets/template_references.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/animator.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_trigger.h"
#include "engine/widgets/image.h"
#include "engine/widgets/material.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/toggle.h"

namespace engine {

using nlohmann::json;

namespace {
[[noreturn]] void Bad(const std::string& expected, const json& j) {
  throw std::runtime_error("expected " + expected + ", found " + j.dump());
}
float Number(const json& j, const std::string& expected) {
  if (!j.is_number()) Bad(expected, j);
  return j.get<float>();
}
}  // namespace

// Points and sizes as [x, y] or {"x": x, "y": y}; colours as "#RRGGBB",
// "#RRGGBBAA" or [r, g, b] / [r, g, b, a].
void to_json(json& j, const Vector2& v) { j = json::array({v.x, v.y}); }
void from_json(const json& j, Vector2& v) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    v = {j[0].get<float>(), j[1].get<float>()};
  } else if (j.is_object() && j.contains("x") && j.contains("y")) {
    v = {Number(j["x"], "[x, y]"), Number(j["y"], "[x, y]")};
  } else {
    Bad("[x, y]", j);
  }
}
void to_json(json& j, const Color& c) { j = json::array({c.r, c.g, c.b, c.a}); }
void from_json(const json& j, Color& c) {
  const char* expected = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
  if (j.is_string()) {
    if (auto parsed = Color::FromHex(j.get<std::string>())) {
      c = *parsed;
      return;
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    c = {Number(j[0], expected), Number(j[1], expected), Number(j[2], expected),
         j.size() == 4 ? Number(j[3], expected) : 1.0f};
    return;
  }
  Bad(expected, j);
}

// Enumerations, by name or number.
using ImageType = Image::Type;
SKYLOFT_REFLECT_ENUM(ImageType, "engine.Image.Type", Simple, Sliced, Tiled, Filled)
using ImageFillMethod = Image::FillMethod;
SKYLOFT_REFLECT_ENUM(ImageFillMethod, "engine.Image.FillMethod", Horizontal, Vertical, Radial90, Radial180, Radial360)
SKYLOFT_REFLECT_ENUM(FontStyle, "engine.FontStyle", Normal, Bold, Italic, BoldAndItalic)
SKYLOFT_REFLECT_ENUM(TextAnchor, "engine.TextAnchor", UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter,
                     MiddleRight, LowerLeft, LowerCenter, LowerRight)
SKYLOFT_REFLECT_ENUM(HorizontalWrapMode, "engine.HorizontalWrapMode", Wrap, Overflow)
SKYLOFT_REFLECT_ENUM(VerticalWrapMode, "engine.VerticalWrapMode", Truncate, Overflow)
using SelectableTransition = Selectable::Transition;
SKYLOFT_REFLECT_ENUM(SelectableTransition, "engine.Selectable.Transition", None, ColorTint, SpriteSwap, Animation)
using SliderDirection = Slider::Direction;
SKYLOFT_REFLECT_ENUM(SliderDirection, "engine.Slider.Direction", LeftToRight, RightToLeft, BottomToTop, TopToBottom)
using ScrollMovementType = ScrollRect::MovementType;
SKYLOFT_REFLECT_ENUM(ScrollMovementType, "engine.ScrollRect.MovementType", Unrestricted, Elastic, Clamped)

// Records of settings.
SKYLOFT_REFLECT(ColorBlock, "engine.ColorBlock", normalColor, highlightedColor, pressedColor, selectedColor,
                disabledColor, colorMultiplier, fadeDuration)
SKYLOFT_REFLECT(SpriteState, "engine.SpriteState", highlightedSprite, pressedSprite, selectedSprite, disabledSprite)
SKYLOFT_REFLECT(AnimationTriggers, "engine.AnimationTriggers", normalTrigger, highlightedTrigger, pressedTrigger,
                selectedTrigger, disabledTrigger)

// Each widget type's description (declared in widget_types.h, so that app
// components derived from a widget describe the widget's settings as theirs
// with r.Base<engine::Button>()). The base classes are described for their
// subclasses only: templates make none of them by name.
#define SKYLOFT_DESCRIBE_WIDGET(Type, FullName)                                                     \
  inline void SkyloftReflectDescribe(Type*, ::engine::reflect::TypeBuilder<Type>& r);                \
  const ::engine::reflect::TypeInfo& SkyloftReflectType(Type*) {                                    \
    return ::engine::reflect::detail::MakeInfo<Type>(                                               \
        FullName, [](::engine::reflect::TypeBuilder<Type>& r) { SkyloftReflectDescribe(static_cast<Type*>(nullptr), r); }); \
  }                                                                                                 \
  inline void SkyloftReflectDescribe(Type*, [[maybe_unused]] ::engine::reflect::TypeBuilder<Type>& r)

SKYLOFT_DESCRIBE_WIDGET(UIBehaviour, "engine.UIBehaviour") { r.Property("enabled", &UIBehaviour::SetEnabled); }

SKYLOFT_DESCRIBE_WIDGET(Graphic, "engine.Graphic") {
  r.Base<UIBehaviour>();
  r.Field("color", &Graphic::color);
  r.Field("raycastTarget", &Graphic::raycastTarget);
  r.Field("material", &Graphic::material);
}

SKYLOFT_DESCRIBE_WIDGET(TextBase, "engine.TextBase") {
  r.Base<Graphic>();
  r.Field("text", &TextBase::text);
  r.Field("fontSize", &TextBase::fontSize);
  r.Field("fontStyle", &TextBase::fontStyle);
  r.Field("alignment", &TextBase::alignment);
  r.Field("lineSpacing", &TextBase::lineSpacing);
  r.Field("horizontalOverflow", &TextBase::horizontalOverflow);
  r.Field("verticalOverflow", &TextBase::verticalOverflow);
  r.Field("ellipsis", &TextBase::ellipsis);
  // A family list for the text renderer, in front of the default ones.
  r.Property<std::string>("font", [](TextBase& t, std::string family) {
    auto f = std::make_shared<Font>(*Font::Default());
    f->name = family;
    f->families = family + ", " + Font::Default()->families.Get();
    t.font = f;
  });
}

SKYLOFT_DESCRIBE_WIDGET(Selectable, "engine.Selectable") {
  r.Base<UIBehaviour>();
  r.Property("interactable", &Selectable::SetInteractable);
  r.Field("transition", &Selectable::transition);
  r.Field("targetGraphic", &Selectable::targetGraphic);
  r.Field("colors", &Selectable::colors);
  r.Field("spriteState", &Selectable::spriteState);
  r.Field("animationTriggers", &Selectable::animationTriggers);
}

SKYLOFT_DESCRIBE_WIDGET(RectTransform, "engine.RectTransform") {
  r.Field("anchorMin", &RectTransform::anchorMin);
  r.Field("anchorMax", &RectTransform::anchorMax);
  r.Field("pivot", &RectTransform::pivot);
  r.Field("anchoredPosition", &RectTransform::anchoredPosition);
  r.Field("sizeDelta", &RectTransform::sizeDelta);
  r.Field("localScale", &RectTransform::localScale);
  r.Field("positionZ", &RectTransform::positionZ);
  // The distances of the corners from their anchors, as in a layout editor.
  r.Property("offsetMin", &RectTransform::SetOffsetMin);
  r.Property("offsetMax", &RectTransform::SetOffsetMax);
}

SKYLOFT_DESCRIBE_WIDGET(Image, "engine.Image") {
  r.Base<Graphic>();
  r.Field("sprite", &Image::sprite);
  r.Field("overrideSprite", &Image::overrideSprite);
  r.Field("type", &Image::type);
  // "type" of a component entry names the component, so a template sets the
  // image's kind as "imageType".
  r.Field("imageType", &Image::type);
  r.Field("fillMethod", &Image::fillMethod);
  r.Field("fillOrigin", &Image::fillOrigin);
  r.Field("fillClockwise", &Image::fillClockwise);
  r.Property("fillAmount", &Image::SetFillAmount);
  r.Field("preserveAspect", &Image::preserveAspect);
}

SKYLOFT_DESCRIBE_WIDGET(RaycastTarget, "engine.RaycastTarget") {
  r.Base<Graphic>();
}

SKYLOFT_DESCRIBE_WIDGET(Text, "engine.Text") {
  r.Base<TextBase>();
  r.Field("supportRichText", &Text::supportRichText);
}

SKYLOFT_DESCRIBE_WIDGET(RichText, "engine.RichText") {
  r.Base<TextBase>();
}

SKYLOFT_DESCRIBE_WIDGET(Button, "engine.Button") {
  r.Base<Selectable>();
}

SKYLOFT_DESCRIBE_WIDGET(Toggle, "engine.Toggle") {
  r.Base<Selectable>();
  r.Property("isOn", &Toggle::SetIsOnWithoutNotify);
  r.Field("graphic", &Toggle::graphic);
  r.Field("group", &Toggle::group);
}

SKYLOFT_DESCRIBE_WIDGET(ToggleGroup, "engine.ToggleGroup") {
  r.Base<UIBehaviour>();
  r.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

SKYLOFT_DESCRIBE_WIDGET(Slider, "engine.Slider") {
  r.Base<Selectable>();
  r.Field("fillRect", &Slider::fillRect);
  r.Field("handleRect", &Slider::handleRect);
  r.Field("direction", &Slider::direction);
  r.Field("minValue", &Slider::minValue);
  r.Field("maxValue", &Slider::maxValue);
  r.Field("wholeNumbers", &Slider::wholeNumbers);
  r.Property("value", &Slider::SetValueWithoutNotify);
}

SKYLOFT_DESCRIBE_WIDGET(ScrollRect, "engine.ScrollRect") {
  r.Base<UIBehaviour>();
  r.Field("content", &ScrollRect::content);
  r.Field("viewport", &ScrollRect::viewport);
  r.Field("horizontal", &ScrollRect::horizontal);
  r.Field("vertical", &ScrollRect::vertical);
  r.Field("movementType", &ScrollRect::movementType);
  r.Field("elasticity", &ScrollRect::elasticity);
  r.Field("inertia", &ScrollRect::inertia);
  r.Field("decelerationRate", &ScrollRect::decelerationRate);
  r.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

SKYLOFT_DESCRIBE_WIDGET(CanvasGroup, "engine.CanvasGroup") {
  r.Field("alpha", &CanvasGroup::alpha);
  r.Field("interactable", &CanvasGroup::interactable);
  r.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  r.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

SKYLOFT_DESCRIBE_WIDGET(Canvas, "engine.Canvas") {
  r.Field("sortingOrder", &Canvas::sortingOrder);
}

SKYLOFT_DESCRIBE_WIDGET(RectMask2D, "engine.RectMask2D") {
  r.Base<UIBehaviour>();
}

SKYLOFT_DESCRIBE_WIDGET(EventTrigger, "engine.EventTrigger") {
}

SKYLOFT_DESCRIBE_WIDGET(Animator, "engine.Animator") {
  r.Field("enabled", &Animator::enabled);
  // {"name": ..., "states": [{"name", "trigger", "tint", "duration"}, ...]}
  r.Property<json>("controller", [](Animator& a, json j) {
    if (j.is_null()) {
      a.controller = nullptr;
      return;
    }
    if (!j.is_object() || !j.contains("states") || !j["states"].is_array()) Bad("{\"states\": [...]}", j);
    auto text = [](const json& v) {
      if (!v.is_string()) Bad("a text", v);
      return v.get<std::string>();
    };
    auto c = std::make_shared<AnimatorController>();
    if (j.contains("name")) c->name = text(j["name"]);
    for (auto& s : j["states"]) {
      AnimatorController::State st;
      if (!s.is_object()) Bad("a state object", s);
      if (s.contains("name")) st.name = text(s["name"]);
      if (s.contains("trigger")) st.trigger = text(s["trigger"]);
      if (s.contains("tint")) {
        Color tint;
        from_json(s["tint"], tint);
        st.tint = tint;
      }
      if (s.contains("duration")) st.duration = Number(s["duration"], "a number");
      c->states.push_back(std::move(st));
    }
    a.controller = c;
  });
}

void RegisterWidgetTypes() {
  static const bool done = [] {
    reflect::Register<RectTransform>();
    reflect::Register<Image>();
    reflect::Register<RaycastTarget>();
    reflect::Register<Text>();
    reflect::Register<RichText>();
    reflect::Register<Button>();
    reflect::Register<Toggle>();
    reflect::Register<ToggleGroup>();
    reflect::Register<Slider>();
    reflect::Register<ScrollRect>();
    reflect::Register<CanvasGroup>();
    reflect::Register<Canvas>();
    reflect::Register<RectMask2D>();
    reflect::Register<EventTrigger>();
    reflect::Register<Animator>();
    return true;
  }();
  (void)done;
}

}  // namespace engine
