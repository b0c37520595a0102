#include "engine/text/text_markup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "engine/image/color.h"

namespace engine {

namespace {

enum class TagKind { Bold, Italic, Size, Color };
constexpr int kTagKinds = 4;

struct Tag {
  TagKind kind = TagKind::Bold;
  size_t start = 0;   // where the tag begins in the source
  size_t end = 0;     // one past its '>'
  bool closing = false;
  int sizePx = 0;     // size: the size it sets
  Color color;        // color: the colour it sets
};

std::optional<Color> NamedColor(std::string_view name) {
  static const std::map<std::string, uint32_t, std::less<>> names = {
      {"red", 0xFF0000FF},   {"green", 0x008000FF},   {"blue", 0x0000FFFF}, {"white", 0xFFFFFFFF},
      {"black", 0x000000FF}, {"yellow", 0xFFFF00FF},  {"cyan", 0x00FFFFFF}, {"magenta", 0xFF00FFFF},
      {"grey", 0x808080FF},  {"gray", 0x808080FF},    {"orange", 0xFFA500FF},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return Color::FromRgba32(it->second);
}

std::optional<TagKind> KindNamed(std::string_view name) {
  if (name == "b") return TagKind::Bold;
  if (name == "i") return TagKind::Italic;
  if (name == "size") return TagKind::Size;
  if (name == "color") return TagKind::Color;
  return std::nullopt;
}

// Reads a tag at `pos` (text[pos] == '<'); none when it is not one of ours.
// No tag of ours holds a '<', so the search ends at the next '<' or '>':
// each character of the text is looked at once however the brackets fall.
std::optional<Tag> ReadTag(std::string_view text, size_t pos) {
  const size_t close = text.find_first_of("<>", pos + 1);
  if (close == std::string_view::npos || text[close] != '>') return std::nullopt;
  std::string_view body = text.substr(pos + 1, close - pos - 1);
  Tag tag;
  tag.start = pos;
  tag.end = close + 1;
  if (!body.empty() && body[0] == '/') {
    auto kind = KindNamed(body.substr(1));
    if (!kind) return std::nullopt;
    tag.kind = *kind;
    tag.closing = true;
    return tag;
  }
  if (body == "b" || body == "i") {
    tag.kind = body == "b" ? TagKind::Bold : TagKind::Italic;
    return tag;
  }
  auto eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = body.substr(0, eq), value = body.substr(eq + 1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (key == "size") {
    if (value.empty() || value.size() > 4) return std::nullopt;
    int px = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      px = px * 10 + (c - '0');
    }
    if (px <= 0) return std::nullopt;
    tag.kind = TagKind::Size;
    tag.sizePx = px;
    return tag;
  }
  if (key == "color") {
    std::optional<Color> c =
        !value.empty() && value[0] == '#' ? Color::FromHex(std::string(value)) : NamedColor(value);
    if (!c) return std::nullopt;
    tag.kind = TagKind::Color;
    tag.color = *c;
    return tag;
  }
  return std::nullopt;
}

// Pairs the tags: an opening tag counts only when its end tag follows, and
// an end tag only when it closes the innermost open tag of its name; tags
// opened inside it that never closed are dropped. The tags kept are thus
// properly nested. Each kind keeps the places of its open tags in the stack,
// so an end tag finds its partner at once, and every tag enters and leaves
// the stack once: the pairing takes time in proportion to the text.
std::vector<Tag> PairedTags(std::string_view text) {
  std::vector<Tag> all;
  for (size_t pos = text.find('<'); pos != std::string_view::npos;) {
    if (auto tag = ReadTag(text, pos)) {
      all.push_back(*tag);
      pos = text.find('<', tag->end);
    } else {
      pos = text.find('<', pos + 1);
    }
  }
  std::vector<bool> keep(all.size(), false);
  std::vector<size_t> stack;                  // indices into `all` of the open tags
  std::vector<size_t> openOfKind[kTagKinds];  // places in `stack`, innermost last
  for (size_t i = 0; i < all.size(); ++i) {
    auto& ofKind = openOfKind[static_cast<int>(all[i].kind)];
    if (!all[i].closing) {
      ofKind.push_back(stack.size());
      stack.push_back(i);
      continue;
    }
    if (ofKind.empty()) continue;
    const size_t partner = ofKind.back();
    keep[stack[partner]] = keep[i] = true;
    while (stack.size() > partner) {
      openOfKind[static_cast<int>(all[stack.back()].kind)].pop_back();
      stack.pop_back();
    }
  }
  std::vector<Tag> out;
  for (size_t i = 0; i < all.size(); ++i) {
    if (keep[i]) out.push_back(all[i]);
  }
  return out;
}

// The style in force at a place of the text: the tags open there. Nested
// tags of one kind add nothing to bold and italic; the innermost size and
// colour win.
struct Style {
  int bold = 0;
  int italic = 0;
  std::vector<int> sizes;
  std::vector<Color> colors;

  // A tag of the paired (properly nested) list.
  void Apply(const Tag& tag) {
    const int step = tag.closing ? -1 : 1;
    switch (tag.kind) {
      case TagKind::Bold: bold += step; break;
      case TagKind::Italic: italic += step; break;
      case TagKind::Size:
        if (tag.closing) {
          sizes.pop_back();
        } else {
          sizes.push_back(tag.sizePx);
        }
        break;
      case TagKind::Color:
        if (tag.closing) {
          colors.pop_back();
        } else {
          colors.push_back(tag.color);
        }
        break;
    }
  }
  bool Open() const { return bold || italic || !sizes.empty() || !colors.empty(); }
};

// Pango's fgalpha: a percentage, or in 65536ths below 1 % (Pango refuses
// "0%": a colour with no opacity at all gets the least there is, which
// draws nothing).
std::string PangoAlpha(float a) {
  char alpha[16];
  const int percent = static_cast<int>(a * 100 + 0.5f);
  if (percent >= 1) {
    std::snprintf(alpha, sizeof alpha, "%d%%", percent);
  } else {
    std::snprintf(alpha, sizeof alpha, "%d", std::max(1, static_cast<int>(std::lround(a * 65535.0f))));
  }
  return alpha;
}

// One run of text in its style, as one flat group of Pango tags. Pango
// files the attributes of nested spans as each closes, which costs time in
// proportion to all it holds; runs side by side cost only their own.
void AppendRun(std::string& out, std::string_view text, const Style& style) {
  if (text.empty()) return;
  if (!style.Open()) {
    out += EscapeForPango(text);
    return;
  }
  if (style.bold) out += "<b>";
  if (style.italic) out += "<i>";
  const bool span = !style.sizes.empty() || !style.colors.empty();
  if (span) {
    out += "<span";
    // Pango sizes are 1024ths of a point; the renderer works at 72 dpi,
    // where a point is a pixel.
    if (!style.sizes.empty()) out += " size=\"" + std::to_string(style.sizes.back() * 1024) + "\"";
    if (!style.colors.empty()) {
      const Color& c = style.colors.back();
      out += " foreground=\"" + c.ToHex().substr(0, 7) + "\" fgalpha=\"" + PangoAlpha(c.a) + "\"";
    }
    out += ">";
  }
  out += EscapeForPango(text);
  if (span) out += "</span>";
  if (style.italic) out += "</i>";
  if (style.bold) out += "</b>";
}

}  // namespace

std::string EscapeForPango(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RichTextToPangoMarkup(const std::string& text) {
  const std::string_view source = text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  Style style;
  size_t pos = 0;
  for (const Tag& tag : PairedTags(source)) {
    AppendRun(out, source.substr(pos, tag.start - pos), style);
    style.Apply(tag);
    pos = tag.end;
  }
  AppendRun(out, source.substr(pos), style);
  return out;
}

std::string StripRichText(const std::string& text) {
  std::string out;
  size_t pos = 0;
  for (const Tag& tag : PairedTags(text)) {
    out.append(text, pos, tag.start - pos);
    pos = tag.end;
  }
  out.append(text, pos);
  return out;
}

}  // namespace engine

namespace engine {

namespace {

int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The nearest colour of the xterm palette's 6x6x6 cube or its grey ramp.
int Palette256(const Color& c) {
  const int r = Channel(c.r), g = Channel(c.g), b = Channel(c.b);
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const int steps[] = {0, 95, 135, 175, 215, 255};
  const int lr = level(r), lg = level(g), lb = level(b);
  const int cube = 16 + 36 * lr + 6 * lg + lb;
  auto distance = [&](int x, int y, int z) { return (x - r) * (x - r) + (y - g) * (y - g) + (z - b) * (z - b); };
  const int cubeDistance = distance(steps[lr], steps[lg], steps[lb]);
  const int average = (r + g + b) / 3;
  const int greyIndex = average > 238 ? 23 : std::max(0, (average - 3) / 10);
  const int grey = 8 + 10 * greyIndex;
  return distance(grey, grey, grey) < cubeDistance ? 232 + greyIndex : cube;
}

std::string Sgr(const Style& style, TerminalColours colours) {
  std::string out = "\033[0";
  if (style.bold) out += ";1";
  if (style.italic) out += ";3";
  if (!style.colors.empty()) {
    const Color& c = style.colors.back();
    if (colours == TerminalColours::TrueColour) {
      out += ";38;2;" + std::to_string(Channel(c.r)) + ";" + std::to_string(Channel(c.g)) + ";" +
             std::to_string(Channel(c.b));
    } else {
      out += ";38;5;" + std::to_string(Palette256(c));
    }
  }
  return out + "m";
}

}  // namespace

std::string RichTextForTerminal(const std::string& text, TerminalColours colours) {
  if (colours == TerminalColours::None) return StripRichText(text);
  std::string out;
  size_t pos = 0;
  Style style;
  for (const Tag& tag : PairedTags(text)) {
    out.append(text, pos, tag.start - pos);
    pos = tag.end;
    style.Apply(tag);
    if (tag.kind == TagKind::Size) continue;
    // The whole style is set again at each change: right also where an
    // inner tag ends and the outer style comes back.
    out += Sgr(style, colours);
  }
  // The paired tags all close, the last setting the plain style again.
  out.append(text, pos);
  return out;
}

}  // namespace engine
