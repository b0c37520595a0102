#include "engine/assets/template.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_package.h"
#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "engine/assets/template_references.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/button.h"
#include "engine/widgets/image.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/scene/scene_object.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

SKYLOFT_ASSET_TYPE(engine::Material);

namespace tmpltest {

enum class Mode : int32_t { Idle = 0, Busy = 1 };
SKYLOFT_REFLECT_ENUM(Mode, "tmpltest.Mode", Idle, Busy)

struct Part : engine::Component {
  int32_t weight = 0;
};
SKYLOFT_REFLECT(Part, "tmpltest.Part", weight)

// Records what it saw when its creation hook ran.
struct Probe : engine::Component {
  float speed = 1;
  std::string label;
  Mode mode = Mode::Idle;
  std::vector<int32_t> steps;
  engine::SceneObject* target = nullptr;
  Part* part = nullptr;
  std::vector<Part*> parts;
  std::shared_ptr<engine::Material> material;

  int awakeCalls = 0;
  size_t childrenAtAwake = 0;
  float speedAtAwake = 0;
  void Awake() override {
    ++awakeCalls;
    childrenAtAwake = GetSceneObject()->ChildCount();
    speedAtAwake = speed;
  }
};
SKYLOFT_REFLECT(Probe, "tmpltest.Probe", speed, label, mode, steps, target, part, parts, material)

}  // namespace tmpltest

namespace {

using engine::SceneObject;
using engine::Template;
using engine::TemplateError;
using tmpltest::Part;
using tmpltest::Probe;

class TemplateTest : public skyloft::testing::EngineTest {};

const char* kTree = R"({
  "name": "Row",
  "components": [{"type": "tmpltest.Probe", "speed": 2.5, "label": "hi", "mode": "Busy", "steps": [3, 1],
                  "target": {"ref": "Icon/Glyph"}, "part": {"ref": "Icon"},
                  "parts": [{"ref": "Icon"}, {"ref": ""}]}, {"type": "Part", "weight": 7}],
  "children": [
    {"name": "Icon", "components": [{"type": "Part", "weight": 1}],
     "children": [{"name": "Glyph"}]},
    {"name": "Hidden", "active": false, "components": [{"type": "tmpltest.Probe"}]}
  ]
})";

TEST_F(TemplateTest, InstantiateSetsFieldsAndReferencesBeforeCreationHooks) {
  auto t = Template::Parse("Row", kTree);
  SceneObject* row = t->Instantiate();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Parent(), nullptr);
  auto* probe = row->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->awakeCalls, 1);
  EXPECT_EQ(probe->childrenAtAwake, 2u);  // the tree was complete
  EXPECT_FLOAT_EQ(probe->speedAtAwake, 2.5f);
  EXPECT_EQ(probe->label, "hi");
  EXPECT_EQ(probe->mode, tmpltest::Mode::Busy);
  EXPECT_EQ(probe->steps, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(probe->target, row->FindChild("Icon/Glyph"));
  EXPECT_EQ(probe->part, row->FindChild("Icon")->GetComponent<Part>());
  ASSERT_EQ(probe->parts.size(), 2u);
  EXPECT_EQ(probe->parts[1], row->GetComponent<Part>());
  EXPECT_EQ(row->GetComponent<Part>()->weight, 7);

  // An inactive object gets its creation hook only when it becomes active.
  SceneObject* hidden = row->FindChild("Hidden");
  EXPECT_FALSE(hidden->ActiveSelf());
  EXPECT_EQ(hidden->GetComponent<Probe>()->awakeCalls, 0);
  hidden->SetActive(true);
  EXPECT_EQ(hidden->GetComponent<Probe>()->awakeCalls, 1);
}

TEST_F(TemplateTest, InstantiateUnderAParent) {
  SceneObject* parent = SceneObject::Create("Layer");
  SceneObject* row = Template::Parse("Row", kTree)->Instantiate(parent);
  EXPECT_EQ(row->Parent(), parent);
  EXPECT_EQ(parent->FindChild("Row"), row);
}

TEST_F(TemplateTest, BadTemplatesFailWithTheirNameAndPlace) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"name": 3})", "\"name\""},
      {R"({"name": "A", "children": [{"name": "B", "colour": 1}]})", "A/B: unknown key \"colour\""},
      {R"({"name": "A", "components": [{"speed": 1}]})", "\"type\""},
      {R"({"name": "A", "active": "yes"})", "\"active\""},
  };
  for (auto& c : cases) {
    try {
      Template::Parse("Broken", c.json);
      ADD_FAILURE() << c.json;
    } catch (const TemplateError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("Broken"), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

TEST_F(TemplateTest, InstantiationErrorsLeaveNothingBehind) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"name": "A", "components": [{"type": "NoSuchThing"}]})", "no component type \"NoSuchThing\""},
      {R"({"name": "A", "components": [{"type": "Part", "mass": 1}]})", "no field \"mass\""},
      {R"({"name": "A", "components": [{"type": "Part", "weight": "heavy"}]})", "weight: expected a whole number"},
      {R"({"name": "A", "components": [{"type": "tmpltest.Probe", "mode": "Asleep"}]})", "mode"},
      {R"({"name": "A", "components": [{"type": "tmpltest.Probe", "target": {"ref": "Nowhere"}}]})", "Nowhere"},
      {R"({"name": "A", "components": [{"type": "tmpltest.Probe", "part": {"ref": ""}}]})", "no component"},
  };
  for (auto& c : cases) {
    try {
      Template::Parse("Broken", c.json)->Instantiate();
      ADD_FAILURE() << c.json;
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(SceneObject::Find("A"), nullptr) << c.json;
  }
}

TEST_F(TemplateTest, AssetReferencesComeFromOpenPackages) {
  skyloft::testing::AssetFolder assets;
  assets.AddPackage("looks", {{"Glass.mat", R"({"shader": "UI/Glass"})"}});
  auto pkg = engine::AssetPackage::Open(assets.PackagePath("looks"));
  auto t = Template::Parse("A", R"({"name": "A", "components": [
      {"type": "tmpltest.Probe", "material": {"asset": "looks/Glass"}}]})");
  SceneObject* a = t->Instantiate();
  ASSERT_TRUE(a->GetComponent<Probe>()->material);
  EXPECT_EQ(a->GetComponent<Probe>()->material, pkg->Load("Glass")->As<engine::Material>());
}

TEST_F(TemplateTest, ToJsonReadsBackTheSameTree) {
  auto t = Template::Parse("Row", kTree);
  auto again = Template::FromJson("Row", t->ToJson());
  EXPECT_EQ(again->ToJson(), t->ToJson());
  EXPECT_EQ(again->Root().children.size(), 2u);
  EXPECT_FALSE(again->Root().children[1].active);
}

}  // namespace

namespace {

TEST_F(TemplateTest, LoadedTemplateSitsAtTheOriginWhateverItsPosition) {
  auto t = Template::Parse("Panel", R"({"name": "Panel", "components": [
      {"type": "RectTransform", "anchoredPosition": [50, -20], "sizeDelta": [300, 200], "positionZ": 4},
      {"type": "Image", "color": "#3DA9FC", "fillAmount": 0.4}]})");
  SceneObject* a = t->InstantiateAtOrigin();
  auto* rt = engine::GetRectTransform(a);
  EXPECT_EQ(rt->LocalPosition(), (engine::Vector3{0, 0, 0}));
  EXPECT_EQ(rt->sizeDelta, (engine::Vector2{300, 200}));
  auto* img = a->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(img->FillAmount(), 0.4f);
  EXPECT_TRUE(engine::NearlyEqual(img->color, *engine::Color::FromHex("#3DA9FC")));
  // Under a parent, the template's own position stands.
  SceneObject* b = t->Instantiate(SceneObject::Create("Layer"));
  EXPECT_EQ(engine::GetRectTransform(b)->anchoredPosition, (engine::Vector2{50, -20}));
}

TEST_F(TemplateTest, BadWidgetSettingsNameTheSetting) {
  struct Case {
    const char* component;
    const char* expected;
  } cases[] = {
      {R"({"type": "Image", "color": "blue-ish"})", "Image.color: expected a colour"},
      {R"({"type": "RectTransform", "sizeDelta": [1]})", "RectTransform.sizeDelta: expected [x, y]"},
      {R"({"type": "Text", "alignment": "Middle"})", "Text.alignment: expected one of UpperLeft"},
      {R"({"type": "Button", "targetGraphic": {"ref": "Nowhere"}})", "Nowhere"},
      {R"({"type": "Image", "sprite": {"asset": "NoPackageSlash"}})", "package/asset"},
      {R"({"type": "Image", "imageType": 7})", "Image.imageType: expected one of Simple, Sliced, Tiled, Filled"},
      {R"({"type": "Button", "colors": {"brightColor": "#FFFFFF"}})", "has no field \"brightColor\""},
      {R"({"type": "Slider", "value": "half"})", "Slider.value: expected a number"},
  };
  for (auto& c : cases) {
    std::string json = std::string(R"({"name": "A", "components": [)") + c.component + "]}";
    try {
      Template::Parse("Broken", json)->Instantiate();
      ADD_FAILURE() << json;
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// Widget settings are set through the setters callers use, with their side
// effects: a control made not interactable shows its disabled colour, a fill
// and a slider's value are clamped, a setting of a base class reaches the
// subclass.
TEST_F(TemplateTest, WidgetSettingsGoThroughTheirSetters) {
  const char* tree = R"({
    "name": "Panel",
    "components": [{"type": "RectTransform", "sizeDelta": [400, 300]}],
    "children": [
      {"name": "Bar", "components": [{"type": "Image", "imageType": "Filled", "fillAmount": 1.5,
                                       "color": "#3DA9FC", "raycastTarget": false}]},
      {"name": "Ok", "components": [{"type": "Image"},
                                      {"type": "Button", "targetGraphic": {"ref": "Ok", "component": "Image"},
                                       "colors": {"disabledColor": "#10203040", "fadeDuration": 0},
                                       "interactable": false}]},
      {"name": "Volume", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10, "value": 25}]},
      {"name": "Label", "components": [{"type": "Text", "text": "Hello", "enabled": false, "alignment": 4}]}
    ]
  })";
  SceneObject* root = Template::Parse("Widgets", tree)->Instantiate();
  auto* bar = root->FindChild("Bar")->GetComponent<engine::Image>();
  EXPECT_EQ(bar->type, engine::Image::Type::Filled);
  EXPECT_EQ(bar->FillAmount(), 1.0f);
  EXPECT_EQ(bar->color, *engine::Color::FromHex("#3DA9FC"));
  EXPECT_FALSE(bar->raycastTarget);

  auto* ok = root->FindChild("Ok");
  auto* button = ok->GetComponent<engine::Button>();
  EXPECT_FALSE(button->IsInteractable());
  // The disabled state's tint, as SetInteractable(false) gives it.
  EXPECT_EQ(ok->GetComponent<engine::Image>()->TintColor(), *engine::Color::FromHex("#10203040"));
  // The rest of the colour block keeps its defaults.
  EXPECT_EQ(button->colors.normalColor, engine::Color::White());

  EXPECT_EQ(root->FindChild("Volume")->GetComponent<engine::Slider>()->Value(), 10.0f);
  auto* label = root->FindChild("Label")->GetComponent<engine::Text>();
  EXPECT_EQ(label->text, "Hello");
  EXPECT_FALSE(label->Enabled());
  EXPECT_EQ(label->alignment, engine::TextAnchor::MiddleCenter);
}

}  // namespace
