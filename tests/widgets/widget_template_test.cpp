// Widgets made from template text by type name, their settings set by field
// name, as the asset packages hold them.
#include <gtest/gtest.h>

#include "engine/assets/template.h"
#include "engine/reflect/registry.h"
#include "engine/widgets/button.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/toggle.h"
#include "engine/widgets/widget_types.h"
#include "support/engine_test.h"
#include "widgets/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class WidgetTemplateTest : public EngineTest {
 protected:
  // The base set-up comes first; the reset then clears any pointer state, such as a kept hit,
  // before the test sends its own clicks.
  void SetUp() override {
    EngineTest::SetUp();
    EventSystem::Current().Reset();
  }
};

// A ref is a path from the root's children, without the root's own name, and it may point at the
// object itself (BtnUpdate) or at one further down the text (ListInstall/Viewport/Content), so it
// can only be resolved once the target exists. The component name is optional: targetGraphic
// leaves it out, viewport gives it. Colours appear both as hex strings and as number arrays. The
// slider's value of 42 lies outside its range of 0 to 10 on purpose, and TxtContent starts
// inactive. The test below looks up these names and numbers, so change both together.
const char* kPanel = R"({
  "name": "Panel",
  "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "CanvasGroup", "alpha": 0.5},
    {"type": "Image", "color": "#171C23"}
  ],
  "children": [
    {"name": "BtnUpdate", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [240, 64]},
      {"type": "Image", "color": [0.24, 0.66, 0.99, 1]},
      {"type": "Button", "transition": "ColorTint", "targetGraphic": {"ref": "BtnUpdate"},
       "colors": {"disabledColor": "#5B6672", "fadeDuration": 0}}
    ], "children": [
      {"name": "Txt", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Update now", "fontSize": 24, "alignment": "MiddleCenter", "fontStyle": "Bold"}
      ]}
    ]},
    {"name": "TogAgain", "components": [
      {"type": "RectTransform", "anchoredPosition": [300, -100], "sizeDelta": [64, 64]},
      {"type": "Image"},
      {"type": "Toggle", "isOn": false, "graphic": {"ref": "TogAgain/Check"}}
    ], "children": [
      {"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image", "raycastTarget": false}]}
    ]},
    {"name": "SldVolume", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 40]},
      {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 42}
    ]},
    {"name": "ListInstall", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [600, 300]},
      {"type": "ScrollRect", "content": {"ref": "ListInstall/Viewport/Content"},
       "viewport": {"ref": "ListInstall/Viewport", "component": "RectTransform"}, "movementType": "Clamped"}
    ], "children": [
      {"name": "Viewport", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "RectMask2D"}, {"type": "Image"}
      ], "children": [
        {"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 1000]}
        ]}
      ]}
    ]},
    {"name": "ImgFore", "components": [
      {"type": "RectTransform", "sizeDelta": [720, 24]},
      {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": 0, "fillAmount": 0.25}
    ]},
    {"name": "TxtContent", "active": false, "components": [
      {"type": "RectTransform"}, {"type": "RichText", "text": "<b>New</b>", "ellipsis": true}
    ]}
  ]
})";

TEST_F(WidgetTemplateTest, EveryWidgetTypeIsKnownByItsName) {
  RegisterWidgetTypes();
  // Only the names listed here are checked, so a new widget type needs adding by hand. Templates
  // refer to types by these strings, which makes renaming one a break for existing template text.
  for (const char* name : {"RectTransform", "Canvas", "CanvasGroup", "RectMask2D", "Image", "RaycastTarget", "Text",
                           "RichText", "Button", "Toggle", "ToggleGroup", "Slider", "ScrollRect", "Animator",
                           "EventTrigger", "AudioSource"}) {
    const auto* info = reflect::Registry::Find(name);
    // ASSERT rather than EXPECT, because the next line dereferences the result; the first missing
    // name ends the test.
    ASSERT_NE(info, nullptr) << name;
    EXPECT_TRUE(info->IsComponent()) << name;
  }
}

TEST_F(WidgetTemplateTest, TemplateSettingsReachTheWidgets) {
  auto* canvas = MakeCanvas();
  // The first argument is the name under which errors report the template, as the last test
  // checks.
  auto tmpl = Template::Parse("ui/Sample", kPanel);
  SceneObject* panel = tmpl->Instantiate(canvas);
  EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);
  EXPECT_EQ(panel->GetComponent<Image>()->color, *Color::FromHex("#171C23"));
  // The panel's anchors span its parent and its sizeDelta is zero, so it covers the canvas
  // exactly.
  EXPECT_EQ(panel->GetComponent<RectTransform>()->CanvasRect(), (Rect{-640, -360, 1280, 720}));

  auto* btnObj = panel->FindChild("BtnUpdate");
  auto* btn = btnObj->GetComponent<Button>();
  // The ref named only an object; the component was picked to suit the field, here the Image on
  // the button's own object.
  EXPECT_EQ(btn->targetGraphic, btnObj->GetComponent<Image>());
  EXPECT_EQ(btn->colors.disabledColor, *Color::FromHex("#5B6672"));
  auto* label = btnObj->FindChild("Txt")->GetComponent<Text>();
  EXPECT_EQ(label->text, "Update now");
  EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(label->fontStyle, FontStyle::Bold);
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  // The label stretches over the whole button, so this click must reach the Button even if the
  // text is what the pointer hits.
  EventSystem::Current().Click(CenterOf(btnObj));
  EXPECT_EQ(clicks, 1);
  btn->SetInteractable(false);
  // The template sets fadeDuration to 0, so the disabled tint is expected at once, with no frames
  // run. With a longer fade this check would have to wait.
  EXPECT_EQ(btn->targetGraphic->TintColor(), *Color::FromHex("#5B6672"));

  auto* tog = panel->FindChild("TogAgain")->GetComponent<Toggle>();
  EXPECT_FALSE(tog->IsOn());
  // Looking up the base type Graphic finds the Image on the check, the same component that the ref
  // resolved to.
  EXPECT_EQ(tog->graphic, panel->FindChild("TogAgain/Check")->GetComponent<Graphic>());
  EXPECT_FLOAT_EQ(tog->graphic->TintColor().a, 0);  // the check of a toggle that is off is hidden

  auto* sld = panel->FindChild("SldVolume")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(sld->Value(), 10);  // brought into its range

  auto* sr = panel->FindChild("ListInstall")->GetComponent<ScrollRect>();
  // This ref gave no component name and the viewport's did, yet both must end at a RectTransform.
  EXPECT_EQ(sr->content, panel->FindChild("ListInstall/Viewport/Content")->GetComponent<RectTransform>());
  EXPECT_EQ(sr->viewport, panel->FindChild("ListInstall/Viewport")->GetComponent<RectTransform>());
  EXPECT_EQ(sr->movementType, ScrollRect::MovementType::Clamped);

  auto* fore = panel->FindChild("ImgFore")->GetComponent<Image>();
  // The template key is imageType because the key type already names the component in the same
  // JSON object.
  EXPECT_EQ(fore->type, Image::Type::Filled);
  EXPECT_EQ(fore->fillMethod, Image::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(fore->FillAmount(), 0.25f);

  auto* rich = panel->FindChild("TxtContent");
  // An inactive object is still built in full: it can be found by path and its components hold
  // their settings.
  EXPECT_FALSE(rich->ActiveSelf());
  EXPECT_TRUE(rich->GetComponent<RichText>()->ellipsis);
}

TEST_F(WidgetTemplateTest, BadSettingsNameTheTemplateAndTheField) {
  struct Case {
    const char* json;
    const char* says;
  };
  // Each case breaks one setting in its own way: a colour that cannot be read, two unknown enum
  // names, a vector with one number instead of two, and a key that is no field of Button. The
  // second string is the field name the message must contain.
  const Case cases[] = {
      {R"({"name": "A", "components": [{"type": "Image", "color": "blue-ish"}]})", "color"},
      {R"({"name": "A", "components": [{"type": "Image", "imageType": "Stretched"}]})", "imageType"},
      {R"({"name": "A", "components": [{"type": "Image", "fillMethod": "Sideways"}]})", "fillMethod"},
      {R"({"name": "A", "components": [{"type": "RectTransform", "pivot": [1]}]})", "pivot"},
      {R"({"name": "A", "components": [{"type": "Button", "colours": {}}]})", "colours"},
  };
  for (const auto& c : cases) {
    try {
      // Parsing and instantiating share the try block, so the error may come from either step. An
      // exception of another type is not caught here and fails the test.
      Template::Parse("ui/Bad", c.json)->Instantiate();
      // ADD_FAILURE records the failure and carries on, so one accepted template does not hide the
      // cases after it.
      if (*c.says) ADD_FAILURE() << "accepted " << c.json;
    } catch (const TemplateError& e) {
      // Both names are needed to find the mistake among many templates; the full message is
      // printed when either is absent.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("ui/Bad"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace skyloft::testing
