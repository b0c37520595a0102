#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/reflect/json_value.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/component.h"

namespace sample {

enum class Colour : int32_t { Red = 0, Green = 5, Blue = 9 };
SKYLOFT_REFLECT_ENUM(Colour, "Sample.Colour", Red, Green, Blue)

struct Point {
  float x = 0, y = 0;
};
inline void to_json(nlohmann::json& j, const Point& p) { j = {p.x, p.y}; }
inline void from_json(const nlohmann::json& j, Point& p) {
  p.x = j.at(0).get<float>();
  p.y = j.at(1).get<float>();
}

struct Inner {
  int32_t id = 0;
  std::optional<std::string> label;
};
SKYLOFT_REFLECT(Inner, "Sample.Inner", id, label)

struct Everything {
  bool flag = false;
  int32_t small = 0;
  int64_t big = 0;
  float single = 0;
  double wide = 0;
  std::string text;
  std::optional<std::string> maybe;
  Colour colour = Colour::Red;
  Inner inner;
  std::vector<Inner> list;
  std::map<int32_t, Inner> byId;
  std::unordered_map<std::string, int32_t> byName;
  Point where;
};
SKYLOFT_REFLECT(Everything, "Sample.Everything", flag, small, big, single, wide, text, maybe,
                colour, inner, list, byId, byName, where)

class Handler : public engine::Component {
 public:
  void OnMessage(const std::string& text) { received.push_back(text); }
  void OnOther(std::string text) { received.push_back("other:" + text); }
  std::vector<std::string> received;
  int32_t speed = 3;
};
SKYLOFT_REFLECT_BEGIN(Handler, "Sample.Handler")
r.Field("speed", &Handler::speed);
r.Method("OnMessage", &Handler::OnMessage);
r.Method("OnOther", &Handler::OnOther);
SKYLOFT_REFLECT_END()

}  // namespace sample

namespace engine::reflect {
namespace {

TEST(ReflectTest, FieldsInDeclarationOrderWithKindsAndShortNames) {
  const TypeInfo& info = InfoOf<sample::Everything>();
  EXPECT_EQ(info.fullName, "Sample.Everything");
  EXPECT_EQ(info.simpleName, "Everything");
  struct Expect {
    const char* name;
    Kind kind;
    const char* shortName;
  };
  const std::vector<Expect> expected = {
      {"flag", Kind::Bool, "Boolean"},     {"small", Kind::Int32, "Int32"},
      {"big", Kind::Int64, "Int64"},       {"single", Kind::Float, "Single"},
      {"wide", Kind::Double, "Double"},    {"text", Kind::Text, "String"},
      {"maybe", Kind::Text, "String"},     {"colour", Kind::Enum, "Colour"},
      {"inner", Kind::Record, "Inner"},    {"list", Kind::List, "List`1"},
      {"byId", Kind::Dict, "Dictionary`2"}, {"byName", Kind::Dict, "Dictionary`2"},
      {"where", Kind::Other, "Point"},
  };
  ASSERT_EQ(info.fields.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(info.fields[i].name, expected[i].name);
    EXPECT_EQ(info.fields[i].type->kind, expected[i].kind);
    EXPECT_EQ(info.fields[i].type->shortName, expected[i].shortName);
  }
  EXPECT_FALSE(info.FindField("text")->type->optional);
  EXPECT_TRUE(info.FindField("maybe")->type->optional);
  EXPECT_EQ(&info.FindField("list")->type->Element(), &TypeOf<sample::Inner>());
  EXPECT_EQ(&info.FindField("byId")->type->Key(), &TypeOf<int32_t>());
}

TEST(ReflectTest, GetAndSetThroughTypeErasedPointers) {
  const TypeInfo& info = InfoOf<sample::Everything>();
  std::shared_ptr<void> made = info.create();
  auto* e = static_cast<sample::Everything*>(made.get());
  info.FindField("small")->Set<int32_t>(e, 42);
  info.FindField("maybe")->type->SetText(info.FindField("maybe")->Ptr(e), std::nullopt);
  info.FindField("text")->type->SetText(info.FindField("text")->Ptr(e), std::nullopt);
  info.FindField("colour")->type->SetInteger(info.FindField("colour")->Ptr(e), 9);
  EXPECT_EQ(e->small, 42);
  EXPECT_FALSE(e->maybe.has_value());
  EXPECT_EQ(e->text, "");  // a plain text cannot be missing
  EXPECT_EQ(e->colour, sample::Colour::Blue);
  EXPECT_THROW(info.FindField("small")->Set<int64_t>(e, 1), std::logic_error);

  const ValueType& list = *info.FindField("list")->type;
  void* elem = list.listAppend(info.FindField("list")->Ptr(e));
  static_cast<sample::Inner*>(elem)->id = 7;
  EXPECT_EQ(list.listSize(&e->list), 1u);
  EXPECT_EQ(e->list[0].id, 7);

  const ValueType& dict = *info.FindField("byId")->type;
  sample::Inner rec{3, "x"};
  int32_t key = 3;
  EXPECT_TRUE(dict.dictInsert(&e->byId, &key, &rec));
  EXPECT_FALSE(dict.dictInsert(&e->byId, &key, &rec));
}

TEST(ReflectTest, EnumNamesAndNumbers) {
  const ValueType& t = TypeOf<sample::Colour>();
  const EnumInfo& e = t.enumInfo();
  EXPECT_EQ(e.fullName, "Sample.Colour");
  EXPECT_EQ(e.NameOf(5), "Green");
  EXPECT_EQ(e.ValueOf("Blue"), 9);
  EXPECT_EQ(e.NameOf(4), std::nullopt);
  EXPECT_EQ(Registry::FindEnum("Colour"), &e);
}

TEST(ReflectTest, RegistryFindsByFullAndSimpleNameAndMakesComponents) {
  EXPECT_EQ(Registry::Find("Sample.Handler"), &InfoOf<sample::Handler>());
  EXPECT_EQ(Registry::Find("Handler"), &InfoOf<sample::Handler>());
  EXPECT_EQ(Registry::Find("Nope"), nullptr);
  const TypeInfo* handler = Registry::Find("Handler");
  ASSERT_TRUE(handler->IsComponent());
  std::shared_ptr<engine::Component> c = handler->createComponent();
  auto* h = dynamic_cast<sample::Handler*>(c.get());
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(InfoOf<sample::Inner>().IsComponent());

  handler->FindMethod("OnMessage")->invoke(h, "a:b");
  handler->FindMethod("OnOther")->invoke(h, "c");
  EXPECT_EQ(handler->FindMethod("onMessage"), nullptr);  // exact names only
  EXPECT_EQ(h->received, (std::vector<std::string>{"a:b", "other:c"}));
  EXPECT_TRUE(SetFieldFromJson(*handler, h, "speed", 9));
  EXPECT_EQ(h->speed, 9);
  EXPECT_FALSE(SetFieldFromJson(*handler, h, "nope", 9));
}

TEST(ReflectJsonTest, RoundTripKeepsEveryKind) {
  sample::Everything e;
  e.flag = true;
  e.small = -5;
  e.big = 1LL << 40;
  e.single = 0.1f;
  e.wide = 2.5;
  e.text = "Désert \"q\"";
  e.maybe = std::nullopt;
  e.colour = sample::Colour::Green;
  e.inner = {1, std::string()};
  e.list = {{2, "two"}, {3, std::nullopt}};
  e.byId = {{12, {12, "twelve"}}};
  e.byName = {{"a", 1}};
  e.where = {1.5f, -2};
  auto j = ToJson(e);
  EXPECT_EQ(j["maybe"], nullptr);
  EXPECT_EQ(j["inner"]["label"], "");
  EXPECT_EQ(j["colour"], 5);
  EXPECT_EQ(j["byId"]["12"]["label"], "twelve");
  EXPECT_EQ(j.begin().key(), "flag");  // declaration order

  sample::Everything back;
  back.maybe = "will be cleared";
  FromJson(j, back);
  EXPECT_EQ(ToJson(back), j);
  EXPECT_EQ(back.single, 0.1f);
}

TEST(ReflectJsonTest, ReadingSkipsUnknownKeepsAbsentAndRejectsWrongShapes) {
  sample::Inner in{4, "keep"};
  FromJson(nlohmann::ordered_json::parse(R"({"other": [1, 2], "id": 9})"), in);
  EXPECT_EQ(in.id, 9);
  EXPECT_EQ(in.label, "keep");

  struct Bad {
    const char* json;
    const char* fragment;
  };
  const std::vector<Bad> cases = {
      {R"({"small": "1"})", "small"},
      {R"({"small": 4294967296})", "outside 32 bits"},
      {R"({"small": 1.5})", "integer"},
      {R"({"text": 3})", "text"},
      {R"({"byId": {"x1": {}}})", "not a decimal integer"},
      {R"({"list": {}})", "array"},
      {R"({"inner": {"id": true}})", "inner.id"},
      {R"({"where": ["a"]})", "where"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.json);
    sample::Everything e;
    try {
      FromJson(nlohmann::ordered_json::parse(c.json), e);
      ADD_FAILURE() << "no error";
    } catch (const JsonValueError& err) {
      EXPECT_NE(std::string(err.what()).find(c.fragment), std::string::npos) << err.what();
    }
  }
}

}  // namespace
}  // namespace engine::reflect

namespace plain {
enum class Undeclared : int32_t { A = 0, B = 1 };
}

namespace engine::reflect {
namespace {

TEST(ReflectTest, AnUndeclaredEnumIsKnownByItsNameWithoutNamespaces) {
  const ValueType& t = TypeOf<plain::Undeclared>();
  EXPECT_EQ(t.kind, Kind::Enum);
  EXPECT_EQ(t.enumInfo().fullName, "Undeclared");
  EXPECT_TRUE(t.enumInfo().values.empty());
  plain::Undeclared v = plain::Undeclared::A;
  t.setEnum(&v, 1);
  EXPECT_EQ(v, plain::Undeclared::B);
}

}  // namespace
}  // namespace engine::reflect
