// PackedText behaves as the std::optional<std::string> it stands for, on
// either side of the length it keeps inline, and the reflection registry
// reads and writes it as a text that can be missing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/reflect/json_value.h"
#include "engine/reflect/packed_text.h"
#include "engine/reflect/reflect.h"

namespace packed_test {

// The same record twice, once with each form of a text that can be missing
// (the stored name is given once; the second is found by its C++ type).
struct Packed {
  int32_t id = 0;
  engine::reflect::PackedText label;
  bool operator==(const Packed&) const = default;
};
SKYLOFT_REFLECT(Packed, "Packed.Record", id, label)

struct Plain {
  int32_t id = 0;
  std::optional<std::string> label;
  bool operator==(const Plain&) const = default;
};
SKYLOFT_REFLECT(Plain, "Packed.Record", id, label)

}  // namespace packed_test

namespace {

using engine::reflect::PackedText;

// Texts around the inline limit, and the missing one.
std::vector<std::optional<std::string>> Cases() {
  return {std::nullopt,
          std::string(),
          std::string("a"),
          std::string(PackedText::kInline - 1, 'b'),
          std::string(PackedText::kInline, 'c'),
          std::string(PackedText::kInline + 1, 'd'),
          std::string(300, 'e'),
          std::string("with\0nul", 8)};
}

std::string Describe(const std::optional<std::string>& t) {
  return t ? "text of " + std::to_string(t->size()) : "missing";
}

void ExpectSame(const PackedText& packed, const std::optional<std::string>& expected) {
  ASSERT_EQ(packed.has_value(), expected.has_value());
  EXPECT_EQ(static_cast<bool>(packed), expected.has_value());
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(static_cast<std::optional<std::string>>(packed), expected);
  EXPECT_EQ(packed.value_or("none"), expected.value_or("none"));
  if (!expected) {
    EXPECT_THROW(packed.value(), std::bad_optional_access);
    EXPECT_EQ(packed, std::nullopt);
    return;
  }
  EXPECT_EQ(std::string_view(*packed), *expected);
  EXPECT_EQ(packed->size(), expected->size());
  EXPECT_EQ(packed.value().c_str()[expected->size()], '\0');
  const std::string asString = packed.value();
  EXPECT_EQ(asString, *expected);
  EXPECT_EQ(*packed + "!", *expected + "!");
}

TEST(PackedTextTest, KeepsEveryTextAsAnOptionalTextWould) {
  for (const auto& text : Cases()) {
    SCOPED_TRACE(Describe(text));
    const PackedText made(text);
    ExpectSame(made, text);

    PackedText copied(made);
    ExpectSame(copied, text);
    PackedText moved(std::move(copied));
    ExpectSame(moved, text);
    EXPECT_FALSE(copied.has_value());  // NOLINT: moved-from is missing

    // Assigned over each kind of text: missing, inline, on the heap.
    for (const auto& before : Cases()) {
      SCOPED_TRACE("over " + Describe(before));
      PackedText over(before);
      over = made;
      ExpectSame(over, text);
      PackedText movedOver(before);
      PackedText source(text);
      movedOver = std::move(source);
      ExpectSame(movedOver, text);
      PackedText fromString(before);
      if (text) fromString = *text; else fromString = std::nullopt;
      ExpectSame(fromString, text);
    }
  }
}

TEST(PackedTextTest, TakesAPartOfItsOwnTextAndItselfAgain) {
  for (const size_t length : {size_t(10), PackedText::kInline, size_t(100)}) {
    SCOPED_TRACE(length);
    std::string expected;
    for (size_t i = 0; i < length; ++i) expected += static_cast<char>('a' + i % 26);
    PackedText text(expected);
    text = std::string_view(*text).substr(3);
    ExpectSame(text, expected.substr(3));
    PackedText& same = text;
    text = same;
    ExpectSame(text, expected.substr(3));
    text = std::move(same);
    ExpectSame(text, expected.substr(3));
  }
}

TEST(PackedTextTest, ComparesAndOrdersAsAnOptionalText) {
  const std::vector<std::optional<std::string>> cases = Cases();
  for (const auto& a : cases) {
    for (const auto& b : cases) {
      SCOPED_TRACE(Describe(a) + " against " + Describe(b));
      const PackedText pa(a), pb(b);
      EXPECT_EQ(pa == pb, a == b);
      EXPECT_EQ(pa < pb, a < b);
      EXPECT_EQ(pa != pb, a != b);
      if (b) {
        EXPECT_EQ(pa == *b, a == b);
      }
    }
  }
  EXPECT_TRUE(PackedText("x") == "x");
  EXPECT_FALSE(PackedText() == "");
  EXPECT_TRUE(PackedText("") == "");
}

TEST(PackedTextTest, TheRegistryReadsAndStoresItAsATextThatCanBeMissing) {
  const auto& type = engine::reflect::TypeOf<PackedText>();
  EXPECT_EQ(type.kind, engine::reflect::Kind::Text);
  EXPECT_TRUE(type.optional);
  for (const auto& text : Cases()) {
    SCOPED_TRACE(Describe(text));
    PackedText value;
    type.SetText(&value, text);
    ExpectSame(value, text);
    EXPECT_EQ(type.GetText(&value), text);
    const std::optional<std::string_view> view = type.ViewText(&value);
    ASSERT_EQ(view.has_value(), text.has_value());
    if (text) {
      EXPECT_EQ(*view, *text);
    }

    // Its JSON is that of the record with an optional text, and reads back
    // to the same value.
    const packed_test::Packed packed{7, PackedText(text)};
    const packed_test::Plain plain{7, text};
    EXPECT_EQ(engine::reflect::ToJson(packed), engine::reflect::ToJson(plain));
    packed_test::Packed fromJson;
    engine::reflect::FromJson(engine::reflect::ToJson(plain), fromJson);
    EXPECT_EQ(fromJson, packed);

  }
}

}  // namespace
