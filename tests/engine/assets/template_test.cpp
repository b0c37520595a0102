#include "engine/assets/template.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_package.h"
#include "engine/assets/text_asset.h"
#include "engine/widgets/material.h"
#include "engine/assets/template_references.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/rect_transform.h"
#include "engine/widgets/image.h"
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

}  // namespace
