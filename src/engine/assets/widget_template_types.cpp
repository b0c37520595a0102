// The widget layer's components as templates know them: each type by name,
// made through the field registry, and its settings through its setters.
#include <deque>
#include <stdexcept>

#include "engine/assets/template.h"
#include "engine/assets/template_properties.h"
#include "engine/assets/template_references.h"
#include "engine/reflect/registry.h"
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

namespace {

using nlohmann::json;

// Declared noreturn so that the value readers below can end on a call to it without a return
// statement. The message carries the offending JSON as text, which shows a template's author which
// value was refused.
[[noreturn]] void Bad(const std::string& expected, const json& j) {
  throw std::runtime_error("expected " + expected + ", found " + j.dump());
}

// Whole numbers and fractions both pass, so 3 and 3.5 are fine, but the text "3" is refused rather
// than converted.
float Num(const json& j) {
  if (!j.is_number()) Bad("a number", j);
  return j.get<float>();
}
// Only the JSON literals true and false pass; 0, 1 and "true" raise the error.
bool Flag(const json& j) {
  if (!j.is_boolean()) Bad("true or false", j);
  return j.get<bool>();
}
// Goes by how the number was written: 3 is accepted, while 3.0 is parsed as a floating-point value
// and refused.
int Int(const json& j) {
  if (!j.is_number_integer()) Bad("a whole number", j);
  return j.get<int>();
}
std::string Str(const json& j) {
  if (!j.is_string()) Bad("a text", j);
  return j.get<std::string>();
}
// Takes [x, y] or {"x": .., "y": ..}. The array must hold exactly two numbers. The object is
// tested with contains first because j is const, and operator[] on a const object may not be used
// with a missing key. Further keys in the object are ignored, and a non-numeric x or y is reported
// by Num with just that value.
Vector2 Vec2(const json& j) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) return {j[0].get<float>(), j[1].get<float>()};
  if (j.is_object() && j.contains("x") && j.contains("y")) return {Num(j["x"]), Num(j["y"])};
  Bad("[x, y]", j);
}
// A string that FromHex cannot read leaves the if chain and reaches the same error as a value of
// the wrong kind. Alpha is optional in the array form: [1, 0, 0] gives an alpha of 1.0, [1, 0, 0,
// 0.5] gives 0.5. Components are stored as read, without clamping.
Color Col(const json& j) {
  if (j.is_string()) {
    if (auto c = Color::FromHex(j.get<std::string>())) return *c;
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    return {Num(j[0]), Num(j[1]), Num(j[2]), j.size() == 4 ? Num(j[3]) : 1.0f};
  }
  Bad("a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]", j);
}
// Turns a name or an index into an enum value by its position in the list, so names must stand in
// the order of the enum's values, counted from 0 without gaps. With {"Simple", "Sliced", "Tiled",
// "Filled"}, both "Sliced" and 1 give static_cast<E>(1). Names match by exact case. An unknown
// name or an index outside the list falls through to the error.
template <typename E>
E Enum(const json& j, std::initializer_list<const char*> names) {
  if (j.is_number_integer()) {
    int v = j.get<int>();
    if (v >= 0 && v < static_cast<int>(names.size())) return static_cast<E>(v);
  } else if (j.is_string()) {
    int i = 0;
    for (const char* n : names) {
      if (j.get<std::string>() == n) return static_cast<E>(i);
      ++i;
    }
  }
  // Joins the accepted names with commas, so the error tells the template's author what could have
  // been written.
  std::string all;
  for (const char* n : names) all += (all.empty() ? "" : ", ") + std::string(n);
  Bad("one of " + all, j);
}
// Resolves a reference to an object or to one of its components. JSON null, or the absence of a
// current TemplateScope, gives nullptr, so a setter using this clears its field in those cases.
// For a component type the predicate tests with dynamic_cast, so asking for a base such as Graphic
// also accepts classes derived from it. The picked Component is then cast to T for the caller.
template <typename T>
T* Ref(const json& j) {
  auto* scope = TemplateScope::Current();
  if (j.is_null() || !scope) return nullptr;
  SceneObject* obj = scope->Dereference(j);
  if constexpr (std::is_same_v<T, SceneObject>) {
    return obj;
  } else {
    return dynamic_cast<T*>(detail::PickComponent(obj, j, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
  }
}
// Passes the wanted C++ type along with the JSON, so the loader knows what kind of asset the
// setting needs. A null result is handed on as a null pointer, which empties the field it is
// assigned to.
template <typename T>
std::shared_ptr<T> AssetOf(const json& j) {
  auto asset = AssetOrigins::Load(j, typeid(T));
  return asset ? asset->As<T>() : nullptr;
}

// One plain function per component type, so that its address can be stored in
// TypeInfo::createComponent. T must be default constructible; its settings are applied afterwards
// through the registered properties.
template <typename T>
std::shared_ptr<Component> Make() {
  return std::make_shared<T>();
}

// Owns the type records for the life of the program. A deque matters here: push_back leaves
// references to earlier elements valid, whereas a vector could move them while more types are
// added.
std::deque<reflect::TypeInfo>& Types() {
  static std::deque<reflect::TypeInfo> types;
  return types;
}

// Describes T under both a full and a short name, for example "engine.Button" and "Button". The
// record is stored first and the registry is given the stored element, not the local t, which is
// gone when this returns.
template <typename T>
void Type(const char* simpleName) {
  reflect::TypeInfo t;
  t.fullName = std::string("engine.") + simpleName;
  t.simpleName = simpleName;
  t.cppType = typeid(T);
  t.createComponent = &Make<T>;
  Types().push_back(std::move(t));
  reflect::Registry::Add(Types().back());
}

template <typename T>
using Set = std::function<void(T&, const json&)>;

// These settings are added once, for Selectable itself, instead of being repeated for each widget.
// The three block settings (colors, spriteState and animationTriggers) patch the existing block
// key by key.
void RegisterSelectable() {
  using S = Selectable;
  TemplateProperties::Add<S>("interactable", [](S& s, const json& j) { s.SetInteractable(Flag(j)); });
  TemplateProperties::Add<S>("transition", [](S& s, const json& j) {
    s.transition = Enum<S::Transition>(j, {"None", "ColorTint", "SpriteSwap", "Animation"});
  });
  TemplateProperties::Add<S>("targetGraphic", [](S& s, const json& j) { s.targetGraphic = Ref<Graphic>(j); });
  // Keys that are left out keep their present value: {"pressedColor": "#FF0000"} changes that one
  // colour and nothing else. An unknown key throws, so a misspelt name is noticed, but keys
  // handled before it have already been applied.
  TemplateProperties::Add<S>("colors", [](S& s, const json& j) {
    if (!j.is_object()) Bad("an object of colours", j);
    for (auto& [k, v] : j.items()) {
      ColorBlock& c = s.colors;
      if (k == "normalColor") c.normalColor = Col(v);
      else if (k == "highlightedColor") c.highlightedColor = Col(v);
      else if (k == "pressedColor") c.pressedColor = Col(v);
      else if (k == "selectedColor") c.selectedColor = Col(v);
      else if (k == "disabledColor") c.disabledColor = Col(v);
      else if (k == "colorMultiplier") c.colorMultiplier = Num(v);
      else if (k == "fadeDuration") c.fadeDuration = Num(v);
      else throw std::runtime_error("colors has no \"" + k + "\"");
    }
  });
  // Patches like colors does. A key whose asset comes back null empties that one slot, while a key
  // that is absent leaves its slot alone.
  TemplateProperties::Add<S>("spriteState", [](S& s, const json& j) {
    if (!j.is_object()) Bad("an object of sprites", j);
    for (auto& [k, v] : j.items()) {
      SpriteState& st = s.spriteState;
      if (k == "highlightedSprite") st.highlightedSprite = AssetOf<Sprite>(v);
      else if (k == "pressedSprite") st.pressedSprite = AssetOf<Sprite>(v);
      else if (k == "selectedSprite") st.selectedSprite = AssetOf<Sprite>(v);
      else if (k == "disabledSprite") st.disabledSprite = AssetOf<Sprite>(v);
      else throw std::runtime_error("spriteState has no \"" + k + "\"");
    }
  });
  // Trigger names must be texts, so null is refused; an empty string is accepted and stored as it
  // is.
  TemplateProperties::Add<S>("animationTriggers", [](S& s, const json& j) {
    if (!j.is_object()) Bad("an object of trigger names", j);
    for (auto& [k, v] : j.items()) {
      AnimationTriggers& a = s.animationTriggers;
      if (k == "normalTrigger") a.normalTrigger = Str(v);
      else if (k == "highlightedTrigger") a.highlightedTrigger = Str(v);
      else if (k == "pressedTrigger") a.pressedTrigger = Str(v);
      else if (k == "selectedTrigger") a.selectedTrigger = Str(v);
      else if (k == "disabledTrigger") a.disabledTrigger = Str(v);
      else throw std::runtime_error("animationTriggers has no \"" + k + "\"");
    }
  });
}

void RegisterAll() {
  Type<RectTransform>("RectTransform");
  TemplateProperties::Add<RectTransform>("anchorMin", [](RectTransform& r, const json& j) { r.anchorMin = Vec2(j); });
  TemplateProperties::Add<RectTransform>("anchorMax", [](RectTransform& r, const json& j) { r.anchorMax = Vec2(j); });
  TemplateProperties::Add<RectTransform>("pivot", [](RectTransform& r, const json& j) { r.pivot = Vec2(j); });
  TemplateProperties::Add<RectTransform>("anchoredPosition",
                                         [](RectTransform& r, const json& j) { r.anchoredPosition = Vec2(j); });
  TemplateProperties::Add<RectTransform>("sizeDelta", [](RectTransform& r, const json& j) { r.sizeDelta = Vec2(j); });
  TemplateProperties::Add<RectTransform>("localScale", [](RectTransform& r, const json& j) { r.localScale = Vec2(j); });
  TemplateProperties::Add<RectTransform>("positionZ", [](RectTransform& r, const json& j) { r.positionZ = Num(j); });
  // The distances of the corners from their anchors, as in a layout editor.
  TemplateProperties::Add<RectTransform>("offsetMin", [](RectTransform& r, const json& j) { r.SetOffsetMin(Vec2(j)); });
  TemplateProperties::Add<RectTransform>("offsetMax", [](RectTransform& r, const json& j) { r.SetOffsetMax(Vec2(j)); });

  TemplateProperties::Add<UIBehaviour>("enabled", [](UIBehaviour& u, const json& j) { u.SetEnabled(Flag(j)); });
  TemplateProperties::Add<Graphic>("color", [](Graphic& g, const json& j) { g.color = Col(j); });
  TemplateProperties::Add<Graphic>("raycastTarget", [](Graphic& g, const json& j) { g.raycastTarget = Flag(j); });
  TemplateProperties::Add<Graphic>("material", [](Graphic& g, const json& j) { g.material = AssetOf<Material>(j); });

  Type<Image>("Image");
  Type<RaycastTarget>("RaycastTarget");
  TemplateProperties::Add<Image>("sprite", [](Image& i, const json& j) { i.sprite = AssetOf<Sprite>(j); });
  TemplateProperties::Add<Image>("overrideSprite", [](Image& i, const json& j) { i.overrideSprite = AssetOf<Sprite>(j); });
  TemplateProperties::Add<Image>(
      "type", [](Image& i, const json& j) { i.type = Enum<Image::Type>(j, {"Simple", "Sliced", "Tiled", "Filled"}); });
  // "type" of a component entry names the component, so a template sets the
  // image's kind as "imageType".
  TemplateProperties::Add<Image>("imageType", [](Image& i, const json& j) {
    i.type = Enum<Image::Type>(j, {"Simple", "Sliced", "Tiled", "Filled"});
  });
  TemplateProperties::Add<Image>("fillMethod", [](Image& i, const json& j) {
    i.fillMethod = Enum<Image::FillMethod>(j, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
  });
  TemplateProperties::Add<Image>("fillOrigin", [](Image& i, const json& j) { i.fillOrigin = Int(j); });
  TemplateProperties::Add<Image>("fillClockwise", [](Image& i, const json& j) { i.fillClockwise = Flag(j); });
  TemplateProperties::Add<Image>("fillAmount", [](Image& i, const json& j) { i.SetFillAmount(Num(j)); });
  TemplateProperties::Add<Image>("preserveAspect", [](Image& i, const json& j) { i.preserveAspect = Flag(j); });

  Type<Text>("Text");
  Type<RichText>("RichText");
  TemplateProperties::Add<TextBase>("text", [](TextBase& t, const json& j) { t.text = Str(j); });
  TemplateProperties::Add<TextBase>("fontSize", [](TextBase& t, const json& j) { t.fontSize = Int(j); });
  TemplateProperties::Add<TextBase>("fontStyle", [](TextBase& t, const json& j) {
    t.fontStyle = Enum<FontStyle>(j, {"Normal", "Bold", "Italic", "BoldAndItalic"});
  });
  TemplateProperties::Add<TextBase>("alignment", [](TextBase& t, const json& j) {
    t.alignment = Enum<TextAnchor>(j, {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
  });
  TemplateProperties::Add<TextBase>("lineSpacing", [](TextBase& t, const json& j) { t.lineSpacing = Num(j); });
  TemplateProperties::Add<TextBase>("horizontalOverflow", [](TextBase& t, const json& j) {
    t.horizontalOverflow = Enum<HorizontalWrapMode>(j, {"Wrap", "Overflow"});
  });
  TemplateProperties::Add<TextBase>("verticalOverflow", [](TextBase& t, const json& j) {
    t.verticalOverflow = Enum<VerticalWrapMode>(j, {"Truncate", "Overflow"});
  });
  TemplateProperties::Add<TextBase>("ellipsis", [](TextBase& t, const json& j) { t.ellipsis = Flag(j); });
  TemplateProperties::Add<TextBase>("font", [](TextBase& t, const json& j) {
    // A family list for the text renderer, in front of the default ones.
    auto f = std::make_shared<Font>(*Font::Default());
    f->name = Str(j);
    f->families = Str(j) + ", " + Font::Default()->families.Get();
    t.font = f;
  });
  TemplateProperties::Add<Text>("supportRichText", [](Text& t, const json& j) { t.supportRichText = Flag(j); });

  RegisterSelectable();
  Type<Button>("Button");
  Type<Toggle>("Toggle");
  TemplateProperties::Add<Toggle>("isOn", [](Toggle& t, const json& j) { t.SetIsOnWithoutNotify(Flag(j)); });
  TemplateProperties::Add<Toggle>("graphic", [](Toggle& t, const json& j) { t.graphic = Ref<Graphic>(j); });
  TemplateProperties::Add<Toggle>("group", [](Toggle& t, const json& j) { t.group = Ref<ToggleGroup>(j); });
  Type<ToggleGroup>("ToggleGroup");
  TemplateProperties::Add<ToggleGroup>("allowSwitchOff",
                                       [](ToggleGroup& g, const json& j) { g.allowSwitchOff = Flag(j); });
  Type<Slider>("Slider");
  TemplateProperties::Add<Slider>("fillRect", [](Slider& s, const json& j) { s.fillRect = Ref<RectTransform>(j); });
  TemplateProperties::Add<Slider>("handleRect", [](Slider& s, const json& j) { s.handleRect = Ref<RectTransform>(j); });
  TemplateProperties::Add<Slider>("direction", [](Slider& s, const json& j) {
    s.direction = Enum<Slider::Direction>(j, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
  });
  TemplateProperties::Add<Slider>("minValue", [](Slider& s, const json& j) { s.minValue = Num(j); });
  TemplateProperties::Add<Slider>("maxValue", [](Slider& s, const json& j) { s.maxValue = Num(j); });
  TemplateProperties::Add<Slider>("wholeNumbers", [](Slider& s, const json& j) { s.wholeNumbers = Flag(j); });
  TemplateProperties::Add<Slider>("value", [](Slider& s, const json& j) { s.SetValueWithoutNotify(Num(j)); });

  Type<ScrollRect>("ScrollRect");
  TemplateProperties::Add<ScrollRect>("content", [](ScrollRect& s, const json& j) { s.content = Ref<RectTransform>(j); });
  TemplateProperties::Add<ScrollRect>("viewport",
                                      [](ScrollRect& s, const json& j) { s.viewport = Ref<RectTransform>(j); });
  TemplateProperties::Add<ScrollRect>("horizontal", [](ScrollRect& s, const json& j) { s.horizontal = Flag(j); });
  TemplateProperties::Add<ScrollRect>("vertical", [](ScrollRect& s, const json& j) { s.vertical = Flag(j); });
  TemplateProperties::Add<ScrollRect>("movementType", [](ScrollRect& s, const json& j) {
    s.movementType = Enum<ScrollRect::MovementType>(j, {"Unrestricted", "Elastic", "Clamped"});
  });
  TemplateProperties::Add<ScrollRect>("elasticity", [](ScrollRect& s, const json& j) { s.elasticity = Num(j); });
  TemplateProperties::Add<ScrollRect>("inertia", [](ScrollRect& s, const json& j) { s.inertia = Flag(j); });
  TemplateProperties::Add<ScrollRect>("decelerationRate",
                                      [](ScrollRect& s, const json& j) { s.decelerationRate = Num(j); });
  TemplateProperties::Add<ScrollRect>("scrollSensitivity",
                                      [](ScrollRect& s, const json& j) { s.scrollSensitivity = Num(j); });

  Type<CanvasGroup>("CanvasGroup");
  TemplateProperties::Add<CanvasGroup>("alpha", [](CanvasGroup& g, const json& j) { g.alpha = Num(j); });
  TemplateProperties::Add<CanvasGroup>("interactable", [](CanvasGroup& g, const json& j) { g.interactable = Flag(j); });
  TemplateProperties::Add<CanvasGroup>("blocksRaycasts",
                                       [](CanvasGroup& g, const json& j) { g.blocksRaycasts = Flag(j); });
  TemplateProperties::Add<CanvasGroup>("ignoreParentGroups",
                                       [](CanvasGroup& g, const json& j) { g.ignoreParentGroups = Flag(j); });

  Type<Canvas>("Canvas");
  TemplateProperties::Add<Canvas>("sortingOrder", [](Canvas& c, const json& j) { c.sortingOrder = Int(j); });
  Type<RectMask2D>("RectMask2D");
  Type<EventTrigger>("EventTrigger");

  Type<Animator>("Animator");
  TemplateProperties::Add<Animator>("enabled", [](Animator& a, const json& j) { a.enabled = Flag(j); });
  TemplateProperties::Add<Animator>("controller", [](Animator& a, const json& j) {
    if (j.is_null()) {
      a.controller = nullptr;
      return;
    }
    if (!j.is_object() || !j.contains("states") || !j["states"].is_array()) Bad("{\"states\": [...]}", j);
    auto c = std::make_shared<AnimatorController>();
    if (j.contains("name")) c->name = Str(j["name"]);
    for (auto& s : j["states"]) {
      AnimatorController::State st;
      if (!s.is_object()) Bad("a state object", s);
      if (s.contains("name")) st.name = Str(s["name"]);
      if (s.contains("trigger")) st.trigger = Str(s["trigger"]);
      if (s.contains("tint")) st.tint = Col(s["tint"]);
      if (s.contains("duration")) st.duration = Num(s["duration"]);
      c->states.push_back(std::move(st));
    }
    a.controller = c;
  });
}

}  // namespace

// Can be called any number of times: the initialiser of a function-local static runs once, even
// with several threads calling. Without this guard, a second call would add each type and setting
// again. If RegisterAll throws, the static stays uninitialised and the next call starts over.
void RegisterWidgetTemplateTypes() {
  static bool done = [] {
    RegisterAll();
    return true;
  }();
  (void)done;
}

}  // namespace engine
