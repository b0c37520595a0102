/*
 * Adds up text widths one character at a time. GetTextWidth passes the label's font and size to
 * TextAdvanceWidth, which decodes the UTF-8 and sums what CharacterAdvance returns for each code
 * point. CharacterAdvance lays a character out with Pango once and then answers from a static
 * cache that has no lock, so calls must not overlap between threads.
 */
#include "engine/render/text_measure.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/pango_fonts.h"

namespace engine {

namespace {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte
    // such as 0x80 matches none and gets 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only one byte is skipped on failure, so the following bytes are tried again as starts: the
    // encoded surrogate ED A0 80 yields three U+FFFD.
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace

int CharacterAdvance(const Font& font, int pixelSize, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  if (cp > 0xFFFF) return 0;
  static std::map<std::tuple<std::string, int, char32_t>, int> cache;
  // The key holds the family list, not the font's address, so fonts with equal lists share their
  // advances.
  auto key = std::make_tuple(font.families, pixelSize, cp);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  char buf[4];
  int n = 0;
  if (cp < 0x80) {
    buf[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    buf[n++] = static_cast<char>(0xC0 | (cp >> 6));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are the longest form needed, as larger code points have returned above. U+20AC
    // becomes E2 82 AC.
    buf[n++] = static_cast<char>(0xE0 | (cp >> 12));
    buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  PangoLayout* layout = pango_layout_new(MeasuringContext());
  PangoFontDescription* desc = MakeFontDescription(font, pixelSize, FontStyle::Normal);
  pango_layout_set_font_description(layout, desc);
  // The buffer has no terminating zero, so its length must be passed.
  pango_layout_set_text(layout, buf, n);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  pango_font_description_free(desc);
  g_object_unref(layout);
  // Rounded per character, before summing: ten characters of 7.6 pixels measure 80, not 76.
  int advance = static_cast<int>(std::lround(static_cast<double>(logical.width) / PANGO_SCALE));
  cache.emplace(key, advance);
  return advance;
}

float TextAdvanceWidth(const Font& font, int pixelSize, const std::string& utf8) {
  int sum = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    // A character beyond the basic plane is a surrogate pair: two units
    // without an advance of their own.
    sum += CharacterAdvance(font, pixelSize, cp);
  }
  return static_cast<float>(sum);
}

float GetTextWidth(const TextBase& label, const std::string& content) {
  if (!label.font) return 0;
  return TextAdvanceWidth(*label.font, label.fontSize, content);
}

}  // namespace engine
