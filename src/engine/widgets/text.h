// Text labels. `Text` is the basic label: it shows its text as it stands
// unless supportRichText is set. `RichText` always reads the markup the app
// writes: <b>, <i>, <size=N>, <color=#RRGGBB> or <color=#RRGGBBAA> (and
// the colour names red, green, blue, white, black, yellow, cyan, magenta,
// grey, orange), each closed by its end tag.
#pragma once

#include <memory>
#include <string>

#include "engine/widgets/font.h"
#include "engine/widgets/graphic.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

class TextBase : public Graphic {
 public:
  Noted<std::string> text{this};
  Noted<std::shared_ptr<Font>> font{this, Font::Default()};
  Noted<int> fontSize{this, 24};
  Noted<FontStyle> fontStyle{this, FontStyle::Normal};
  Noted<TextAnchor> alignment{this, TextAnchor::UpperLeft};
  Noted<float> lineSpacing{this, 1};
  Noted<HorizontalWrapMode> horizontalOverflow{this, HorizontalWrapMode::Wrap};
  Noted<VerticalWrapMode> verticalOverflow{this, VerticalWrapMode::Truncate};
  // A single line that does not fit ends in "…" instead of running on.
  Noted<bool> ellipsis{this, false};

  const std::string& GetText() const { return text; }
  void SetText(std::string t) { text = std::move(t); }
  // Whether the text is read as markup.
  virtual bool ParsesMarkup() const = 0;

 protected:
  TextBase() = default;
  TextBase(const TextBase&) = default;
};

class Text : public TextBase {
 public:
  Text() = default;
  Text(const Text&) = default;
  Noted<bool> supportRichText{this, false};
  bool ParsesMarkup() const override { return supportRichText; }
  std::string TypeName() const override { return "Text"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Text>(*this); }
};

class RichText : public TextBase {
 public:
  RichText() = default;
  RichText(const RichText&) = default;
  bool ParsesMarkup() const override { return true; }
  std::string TypeName() const override { return "RichText"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<RichText>(*this); }
};

}  // namespace engine
