#include "engine/render/text_layouts.h"

#include <pango/pangocairo.h>

#include "engine/render/pango_fonts.h"
#include "engine/text/text_markup.h"
#include "engine/widgets/text.h"

namespace engine {

namespace {
template <class T>
void AppendBytes(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
}  // namespace

TextLayouts::TextLayouts() : pango_(pango_font_map_create_context(SharedFontMap())) { ConfigureContext(pango_); }

TextLayouts::~TextLayouts() {
  for (auto& [k, v] : layouts_) {
    if (v.layout) g_object_unref(v.layout);
  }
  g_object_unref(pango_);
}

TextLayouts::Placement TextLayouts::Place(const TextBase& text, const DestRect& d, double frameScale) {
  Placement t;
  int column = static_cast<int>(text.alignment.Get()) % 3, row = static_cast<int>(text.alignment.Get()) / 3;
  bool wrap = text.horizontalOverflow == HorizontalWrapMode::Wrap;
  // A width makes Pango wrap (or cut) and align; text that overflows gets
  // no width and is aligned by hand below.
  bool bounded = wrap || text.ellipsis;
  t.layout = &LayoutFor(text, d, frameScale, bounded, wrap, column);
  PangoRectangle logical = t.layout->logical;
  double h = static_cast<double>(logical.height) / PANGO_SCALE;
  t.y = row == 0 ? d.y : row == 1 ? d.y + (d.h - h) / 2 : d.y + d.h - h;
  t.x = d.x;
  if (!bounded) t.x += (d.w - static_cast<double>(logical.width) / PANGO_SCALE) * column / 2.0;
  if (text.verticalOverflow == VerticalWrapMode::Truncate && h > d.h + 0.5 && t.layout->lines > 1) {
    t.truncated = true;
    t.truncation = {d.x - d.w, d.y, d.w * 3, d.h};
  }
  return t;
}

TextLayouts::Layout& TextLayouts::LayoutFor(const TextBase& text, const DestRect& d, double frameScale, bool bounded,
                                          bool wrap, int column) {
  // The frame's scale moves the hinted metrics.
  // The key holds the values' bytes (formatting them as text each frame
  // cost more than the rest of finding the layout).
  std::string& key = keyScratch_;
  key.clear();
  auto addString = [&](const std::string& v) {
    AppendBytes(key, v.size());
    key += v;
  };
  AppendBytes(key, frameScale);
  addString(text.text);
  addString(text.font->families);
  for (double v : {static_cast<double>(text.fontSize), static_cast<double>(text.fontStyle.Get()), static_cast<double>(column),
                   static_cast<double>(wrap), static_cast<double>(text.ellipsis), static_cast<double>(text.ParsesMarkup()),
                   static_cast<double>(text.lineSpacing), bounded ? d.w : -1.0, wrap && text.ellipsis ? d.h : -1.0}) {
    AppendBytes(key, v);
  }
  Layout& c = layouts_[&text];
  auto alive = text.AliveToken();
  if (c.layout && c.key == key && !c.alive.owner_before(alive) && !alive.owner_before(c.alive)) return c;
  if (c.layout) g_object_unref(c.layout);
  c = Layout{};
  c.alive = alive;
  c.key = key;
  PangoLayout* layout = pango_layout_new(pango_);
  PangoFontDescription* desc = MakeFontDescription(*text.font, text.fontSize, text.fontStyle);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (text.ParsesMarkup()) {
    std::string markup = RichTextToPangoMarkup(text.text);
    pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
  } else {
    pango_layout_set_text(layout, text.text->c_str(), static_cast<int>(text.text->size()));
  }
  if (bounded) pango_layout_set_width(layout, static_cast<int>(d.w * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (!wrap && text.ellipsis) pango_layout_set_height(layout, -1);  // one line per paragraph
  if (wrap && text.ellipsis) pango_layout_set_height(layout, static_cast<int>(d.h * PANGO_SCALE));
  if (text.ellipsis) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout, column == 0 ? PANGO_ALIGN_LEFT : column == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
  if (text.lineSpacing != 1 && text.lineSpacing > 0) pango_layout_set_line_spacing(layout, text.lineSpacing);
  pango_layout_get_extents(layout, &c.ink, &c.logical);
  c.lines = pango_layout_get_line_count(layout);
  c.layout = layout;
  return c;
}

void TextLayouts::Prune() {
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (it->second.alive.expired()) {
      if (it->second.layout) g_object_unref(it->second.layout);
      it = layouts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
