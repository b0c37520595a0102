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

struct Tag {
  std::string name;   // b, i, size, color
  std::string open;   // the Pango opening tag
  size_t start = 0;   // where the tag begins in the source
  size_t end = 0;     // one past its '>'
  bool closing = false;
  Color color;        // color: the colour it sets
};

std::optional<Color> NamedColor(const std::string& name) {
  static const std::map<std::string, uint32_t> names = {
      {"red", 0xFF0000FF},   {"green", 0x008000FF},   {"blue", 0x0000FFFF}, {"white", 0xFFFFFFFF},
      {"black", 0x000000FF}, {"yellow", 0xFFFF00FF},  {"cyan", 0x00FFFFFF}, {"magenta", 0xFF00FFFF},
      {"grey", 0x808080FF},  {"gray", 0x808080FF},    {"orange", 0xFFA500FF},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return Color::FromRgba32(it->second);
}

// Reads a tag at `pos` (text[pos] == '<'); none when it is not one of ours.
std::optional<Tag> ReadTag(const std::string& text, size_t pos) {
  size_t close = text.find('>', pos);
  if (close == std::string::npos) return std::nullopt;
  std::string body = text.substr(pos + 1, close - pos - 1);
  Tag tag;
  tag.start = pos;
  tag.end = close + 1;
  if (!body.empty() && body[0] == '/') {
    tag.closing = true;
    tag.name = body.substr(1);
    if (tag.name == "b" || tag.name == "i" || tag.name == "size" || tag.name == "color") return tag;
    return std::nullopt;
  }
  if (body == "b") {
    tag.name = "b";
    tag.open = "<b>";
    return tag;
  }
  if (body == "i") {
    tag.name = "i";
    tag.open = "<i>";
    return tag;
  }
  auto eq = body.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string key = body.substr(0, eq), value = body.substr(eq + 1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (key == "size") {
    if (value.empty() || value.size() > 4) return std::nullopt;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    int px = std::stoi(value);
    if (px <= 0) return std::nullopt;
    tag.name = "size";
    // Pango sizes are 1024ths of a point; the renderer works at 72 dpi,
    // where a point is a pixel.
    tag.open = "<span size=\"" + std::to_string(px * 1024) + "\">";
    return tag;
  }
  if (key == "color") {
    std::optional<Color> c = value.size() && value[0] == '#' ? Color::FromHex(value) : NamedColor(value);
    if (!c) return std::nullopt;
    std::string hex = c->ToHex();  // #RRGGBBAA
    tag.name = "color";
    tag.color = *c;
    char alpha[8];
    std::snprintf(alpha, sizeof alpha, "%d%%", static_cast<int>(c->a * 100 + 0.5f));
    tag.open = "<span foreground=\"" + hex.substr(0, 7) + "\" fgalpha=\"" + alpha + "\">";
    return tag;
  }
  return std::nullopt;
}

std::string CloseFor(const std::string& name) {
  if (name == "b") return "</b>";
  if (name == "i") return "</i>";
  return "</span>";
}

// Pairs the tags: an opening tag counts only when its end tag follows, and
// an end tag only when it closes the innermost open tag of its name.
std::vector<Tag> PairedTags(const std::string& text) {
  std::vector<Tag> all;
  for (size_t pos = text.find('<'); pos != std::string::npos;) {
    if (auto tag = ReadTag(text, pos)) {
      all.push_back(*tag);
      pos = text.find('<', tag->end);
    } else {
      pos = text.find('<', pos + 1);
    }
  }
  std::vector<bool> keep(all.size(), false);
  std::vector<size_t> stack;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i].closing) {
      stack.push_back(i);
      continue;
    }
    // Find the innermost open tag of this name; tags opened inside it that
    // never closed are dropped.
    for (size_t k = stack.size(); k-- > 0;) {
      if (all[stack[k]].name == all[i].name) {
        keep[stack[k]] = keep[i] = true;
        stack.resize(k);
        break;
      }
    }
  }
  std::vector<Tag> out;
  for (size_t i = 0; i < all.size(); ++i) {
    if (keep[i]) out.push_back(all[i]);
  }
  return out;
}

}  // namespace

std::string EscapeForPango(const std::string& text) {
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
  auto tags = PairedTags(text);
  std::string out;
  size_t pos = 0;
  // Pango needs properly nested tags; close and reopen what lies between
  // when the source closes an outer tag first.
  std::vector<Tag> open;
  for (const Tag& tag : tags) {
    out += EscapeForPango(text.substr(pos, tag.start - pos));
    pos = tag.end;
    if (!tag.closing) {
      out += tag.open;
      open.push_back(tag);
      continue;
    }
    std::vector<Tag> reopen;
    while (!open.empty()) {
      Tag top = open.back();
      open.pop_back();
      out += CloseFor(top.name);
      if (top.name == tag.name) break;
      reopen.push_back(top);
    }
    for (auto it = reopen.rbegin(); it != reopen.rend(); ++it) {
      out += it->open;
      open.push_back(*it);
    }
  }
  out += EscapeForPango(text.substr(pos));
  while (!open.empty()) {
    out += CloseFor(open.back().name);
    open.pop_back();
  }
  return out;
}

std::string StripRichText(const std::string& text) {
  auto tags = PairedTags(text);
  std::string out;
  size_t pos = 0;
  for (const Tag& tag : tags) {
    out += text.substr(pos, tag.start - pos);
    pos = tag.end;
  }
  out += text.substr(pos);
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

std::string Sgr(const std::vector<Tag>& open, TerminalColours colours) {
  std::string out = "\033[0";
  for (const Tag& t : open) {
    if (t.name == "b") {
      out += ";1";
    } else if (t.name == "i") {
      out += ";3";
    } else if (t.name == "color") {
      if (colours == TerminalColours::TrueColour) {
        out += ";38;2;" + std::to_string(Channel(t.color.r)) + ";" + std::to_string(Channel(t.color.g)) + ";" +
               std::to_string(Channel(t.color.b));
      } else {
        out += ";38;5;" + std::to_string(Palette256(t.color));
      }
    }
  }
  return out + "m";
}

}  // namespace

std::string RichTextForTerminal(const std::string& text, TerminalColours colours) {
  if (colours == TerminalColours::None) return StripRichText(text);
  auto tags = PairedTags(text);
  std::string out;
  size_t pos = 0;
  std::vector<Tag> open;
  bool styled = false;
  for (const Tag& tag : tags) {
    out += text.substr(pos, tag.start - pos);
    pos = tag.end;
    if (!tag.closing) {
      open.push_back(tag);
    } else {
      // Pairing guarantees an open tag of this name; the innermost one ends.
      for (size_t k = open.size(); k-- > 0;) {
        if (open[k].name == tag.name) {
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      }
    }
    if (tag.name == "size") continue;
    // The whole style is set again at each change: simple, and right for
    // tags that close out of order.
    out += Sgr(open, colours);
    styled = true;
  }
  out += text.substr(pos);
  if (styled && !open.empty()) out += "\033[0m";
  return out;
}

}  // namespace engine
