#include "engine/render/ui_renderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>

#include "engine/render/damage_tracker.h"
#include "engine/render/draw_inputs.h"
#include "engine/render/focus_ring.h"
#include "engine/render/pango_fonts.h"
#include "engine/render/scaled_sprites.h"
#include "engine/text/text_markup.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/image.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/redraw_requests.h"
#include "engine/widgets/text.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A texture's pixels as a premultiplied cairo surface.
cairo_surface_t* MakeSurface(const Texture& t, const Color* tint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  float tr = tint ? tint->r : 1, tg = tint ? tint->g : 1, tb = tint ? tint->b : 1;
  for (int y = 0; y < t.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* src = &t.pixels[static_cast<size_t>(y) * t.width * 4];
    for (int x = 0; x < t.width; ++x) {
      uint32_t a = src[x * 4 + 3];
      uint32_t r = static_cast<uint32_t>(src[x * 4] * tr * a / 255 + 0.5f);
      uint32_t g = static_cast<uint32_t>(src[x * 4 + 1] * tg * a / 255 + 0.5f);
      uint32_t b = static_cast<uint32_t>(src[x * 4 + 2] * tb * a / 255 + 0.5f);
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Opaque rows (most of a frame) only swap red and blue: four pixels at a
// time in vector registers, in one pass that also checks the alpha. False
// when the row has a pixel that is not opaque (what was written is then to
// be written again).
bool ConvertOpaqueRow(const uint32_t* row, uint8_t* dst, size_t width) {
  // Words are stored red first, as on the little-endian machines this runs on.
  static_assert(std::endian::native == std::endian::little);
  typedef uint32_t Words __attribute__((vector_size(16)));
  constexpr size_t kLanes = sizeof(Words) / sizeof(uint32_t);
  Words all;
  for (size_t i = 0; i < kLanes; ++i) all[i] = 0xffffffffu;
  size_t x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    Words p;
    std::memcpy(&p, row + x, sizeof p);
    all &= p;
    Words rgba = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    std::memcpy(dst + x * 4, &rgba, sizeof rgba);
  }
  uint32_t opaque = 0xffffffffu;
  for (; x < width; ++x) {
    uint32_t p = row[x];
    opaque &= p;
    uint32_t rgba = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    std::memcpy(dst + x * 4, &rgba, 4);
  }
  for (size_t i = 0; i < kLanes; ++i) opaque &= all[i];
  return (opaque >> 24) == 0xff;
}

bool IsWhite(const Color& c) { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; }

// What a kept frame surface showed last (attached to the surface, so it
// goes with it).
struct FrameTarget {
  DamageTracker tracker;
  bool drawn = false;
  int width = 0, height = 0;
  Color background;
  uint64_t requestSerial = 0;
  // The area the focus ring covered in the last frame drawn, if one showed.
  std::optional<Rect> focusRing;
  // What the walk that made the tracker's last frame read of the scene.
  // Recorded and checked only once the target has had a frame with nothing
  // to draw: frames that keep changing (an animation) pay for neither.
  DrawInputs inputs;
  bool quiet = false;  // the last frame drew nothing
};

// A graphic's own settings that decide its pixels (its place, clip and
// group alpha aside), in one list for both uses: `op(field, value)` either
// copies each value into the state's field or compares the two, and the
// result is whether all compared equal. A frame's state and the check of a
// kept state so read exactly the same settings.
template <class State, class Op>
bool ImageSettings(const Image& img, State& s, Op&& op) {
  const Sprite* sprite = img.ActiveSprite().get();
  bool same = op(s.color, img.DisplayColor()) && op(s.sprite, static_cast<const void*>(sprite));
  if (sprite) {
    same = same && op(s.texture, static_cast<const void*>(sprite->texture.get())) && op(s.spriteX, sprite->x) &&
           op(s.spriteY, sprite->y) && op(s.spriteW, sprite->width) && op(s.spriteH, sprite->height) &&
           op(s.borders[0], sprite->borderLeft) && op(s.borders[1], sprite->borderBottom) &&
           op(s.borders[2], sprite->borderRight) && op(s.borders[3], sprite->borderTop);
  }
  return same && op(s.type, static_cast<int>(img.type)) && op(s.fillMethod, static_cast<int>(img.fillMethod)) &&
         op(s.fillOrigin, img.fillOrigin) && op(s.fillClockwise, img.fillClockwise) &&
         op(s.preserveAspect, img.preserveAspect) && op(s.fillAmount, img.FillAmount());
}

template <class State, class Op>
bool TextSettings(const TextBase& text, State& s, Op&& op) {
  bool same = op(s.color, text.DisplayColor()) && op(s.text, text.text) &&
              op(s.font, static_cast<const void*>(text.font.get()));
  if (text.font) same = same && op(s.families, text.font->families);
  return same && op(s.fontSize, text.fontSize) && op(s.fontStyle, static_cast<int>(text.fontStyle)) &&
         op(s.alignment, static_cast<int>(text.alignment)) &&
         op(s.horizontalOverflow, static_cast<int>(text.horizontalOverflow)) &&
         op(s.verticalOverflow, static_cast<int>(text.verticalOverflow)) && op(s.lineSpacing, text.lineSpacing) &&
         op(s.ellipsis, text.ellipsis) && op(s.markup, text.ParsesMarkup());
}

constexpr auto kCopy = [](auto& field, const auto& value) {
  field = value;
  return true;
};
constexpr auto kSame = [](const auto& field, const auto& value) { return field == value; };

// Whether every kept item's graphic would give the state it was kept with
// (their places, clips and group alphas are the walk's, checked apart). The
// graphics are those of the walk `DrawInputs` recorded: while it reads
// unchanged they all still exist.
bool SettingsUnchanged(const std::vector<DrawnItem>& items) {
  for (const DrawnItem& item : items) {
    bool same = item.state.kind == DrawState::Kind::Image
                    ? ImageSettings(static_cast<const Image&>(*item.graphic), item.state, kSame)
                    : TextSettings(static_cast<const TextBase&>(*item.graphic), item.state, kSame);
    if (!same) return false;
  }
  return true;
}

cairo_user_data_key_t kFrameTargetKey;

FrameTarget& TargetOf(cairo_surface_t* surface) {
  auto* t = static_cast<FrameTarget*>(cairo_surface_get_user_data(surface, &kFrameTargetKey));
  if (t) return *t;
  t = new FrameTarget();
  cairo_surface_set_user_data(surface, &kFrameTargetKey, t, [](void* p) { delete static_cast<FrameTarget*>(p); });
  return *t;
}

}  // namespace

struct UIRenderer::Impl {
  // Laid-out texts, kept per label while its text and settings stay the
  // same (shaping is the dearest part of drawing a label).
  struct CachedLayout {
    std::weak_ptr<void> alive;
    std::string key;
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};
    PangoRectangle ink{};
    int lines = 0;
  };
  std::unordered_map<const TextBase*, CachedLayout> layouts;
  std::string keyScratch;  // the key of the label being looked up

  template <class T>
  static void AppendBytes(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
  }

  struct CachedSurface {
    std::weak_ptr<const Texture> texture;
    cairo_surface_t* surface = nullptr;
  };
  std::unordered_map<const Texture*, CachedSurface> surfaces;
  // Tinted copies of sprites (icons tinted by their widget), by texture and
  // colour; emptied when it grows past a few dozen (fades make many).
  std::map<std::pair<const Texture*, uint32_t>, CachedSurface> tinted;
  // Sprite areas scaled to the sizes they are drawn at.
  ScaledSprites scaled;
  PangoContext* pango = nullptr;
  cairo_surface_t* frame = nullptr;  // kept for repeated frames of one size
  double frameScale = 1;             // pixels per canvas unit of the frame being drawn
  UIRenderer::Placement placement;   // of the frame being drawn
  bool contextSet = false;           // the text context is set for contextPlacement
  UIRenderer::Placement contextPlacement;
  PixelBox canvasBox;                // the canvas' pixels in that frame
  const DamageTracker* tracker = nullptr;  // the last frame of the target, while collecting
  DrawInputs* inputs = nullptr;            // where the walk records what it reads, if anywhere
  std::vector<DrawnItem> items, spare;
  std::vector<PixelBox> damage;
  Rect canvasRect;  // the canvas being drawn, in canvas coordinates
  int frameCount = 0;

  ~Impl() {
    for (auto& [k, v] : surfaces) cairo_surface_destroy(v.surface);
    ClearTinted();
    for (auto& [k, v] : layouts) {
      if (v.layout) g_object_unref(v.layout);
    }
    if (frame) cairo_surface_destroy(frame);
    if (pango) g_object_unref(pango);
  }

  cairo_surface_t* SurfaceFor(const std::shared_ptr<const Texture>& t) {
    auto it = surfaces.find(t.get());
    if (it != surfaces.end()) {
      if (it->second.texture.lock() == t) return it->second.surface;
      cairo_surface_destroy(it->second.surface);
      surfaces.erase(it);
    }
    cairo_surface_t* s = MakeSurface(*t, nullptr);
    surfaces[t.get()] = {t, s};
    return s;
  }

  void ClearTinted() {
    for (auto& [k, v] : tinted) cairo_surface_destroy(v.surface);
    tinted.clear();
  }

  cairo_surface_t* TintedSurfaceFor(const std::shared_ptr<const Texture>& t, const Color& c) {
    auto channel = [](float f) { return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    uint32_t key = (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
    auto it = tinted.find({t.get(), key});
    if (it != tinted.end()) {
      if (it->second.texture.lock() == t) return it->second.surface;
      cairo_surface_destroy(it->second.surface);
      tinted.erase(it);
    }
    if (tinted.size() >= 64) ClearTinted();
    Color rounded(channel(c.r) / 255.0f, channel(c.g) / 255.0f, channel(c.b) / 255.0f);
    cairo_surface_t* s = MakeSurface(*t, &rounded);
    tinted[{t.get(), key}] = {t, s};
    return s;
  }

  // Textures and labels that are gone free their surfaces and layouts now
  // and then.
  void Prune() {
    scaled.EndFrame();
    if (++frameCount % 120 != 0) return;
    PruneLayouts();
    for (auto it = surfaces.begin(); it != surfaces.end();) {
      if (it->second.texture.expired()) {
        cairo_surface_destroy(it->second.surface);
        it = surfaces.erase(it);
      } else {
        ++it;
      }
    }
  }

  DestRect ToDest(const Rect& r) const {
    return {r.x - canvasRect.x, canvasRect.YMax() - r.YMax(), r.width, r.height};
  }

  // The pixels a rectangle of canvas units may touch (antialiased edges and
  // filtering included), within the canvas.
  PixelBox Pixels(const DestRect& d, int margin) const {
    const auto& p = placement;
    PixelBox b{static_cast<int>(std::floor(p.offsetX + d.x * p.scale)) - margin,
               static_cast<int>(std::floor(p.offsetY + d.y * p.scale)) - margin,
               static_cast<int>(std::ceil(p.offsetX + (d.x + d.w) * p.scale)) + margin,
               static_cast<int>(std::ceil(p.offsetY + (d.y + d.h) * p.scale)) + margin};
    return PixelBox::Intersect(b, canvasBox);
  }

  // The items of one canvas, in drawing order.
  void CollectCanvas(Canvas* canvas) {
    auto* obj = canvas->GetSceneObject();
    auto* rt = obj->GetComponent<RectTransform>();
    if (!rt) return;
    if (inputs) inputs->Read(*rt);
    canvasRect = rt->CanvasRect();
    Collect(obj, 1.0f, std::nullopt);
  }

  // What a component is to drawing, found once per class (casts across the
  // class tree are dear, and drawing asks for every component every frame).
  enum class Kind : uint8_t { Other, Group, Image, Text, Mask, Scroll, Rect };
  std::unordered_map<const std::type_info*, Kind> kinds;

  Kind KindOf(Component* c) {
    const std::type_info* type = &typeid(*c);
    auto it = kinds.find(type);
    if (it != kinds.end()) return it->second;
    Kind k = dynamic_cast<CanvasGroup*>(c)   ? Kind::Group
             : dynamic_cast<Image*>(c)       ? Kind::Image
             : dynamic_cast<TextBase*>(c)    ? Kind::Text
             : dynamic_cast<RectMask2D*>(c)  ? Kind::Mask
             : dynamic_cast<ScrollRect*>(c)  ? Kind::Scroll
             : dynamic_cast<RectTransform*>(c) ? Kind::Rect
                                               : Kind::Other;
    kinds.emplace(type, k);
    return k;
  }

  // `parentScroll` is the parent's scroll view, whose viewport clips.
  void Collect(SceneObject* obj, float alpha, std::optional<Rect> clip, const ScrollRect* parentScroll = nullptr) {
    if (obj->IsDestroyed() || !obj->ActiveSelf()) return;
    const auto& components = obj->Components();
    RectTransform* rt = nullptr;
    RectMask2D* mask = nullptr;
    ScrollRect* scroll = nullptr;
    bool drawn = false;
    for (auto& c : components) {
      if (c->IsDestroyed()) continue;
      switch (KindOf(c.get())) {
        case Kind::Group: {
          auto* g = static_cast<CanvasGroup*>(c.get());
          if (inputs) inputs->Read(*g);
          alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
          break;
        }
        case Kind::Image:
        case Kind::Text: drawn = true; break;
        case Kind::Mask:
          if (!mask) {
            mask = static_cast<RectMask2D*>(c.get());
            if (inputs) inputs->Read(*mask);
          }
          break;
        case Kind::Scroll:
          if (!scroll) {
            scroll = static_cast<ScrollRect*>(c.get());
            if (inputs) inputs->Read(*scroll);
          }
          break;
        case Kind::Rect:
          if (!rt) {
            rt = static_cast<RectTransform*>(c.get());
            if (inputs) inputs->Read(*rt);
          }
          break;
        case Kind::Other: break;
      }
    }
    if (alpha <= 0) return;
    if (drawn && rt) {
      Rect r = rt->CanvasRect();
      if (!clip || Rect::Intersect(r, *clip).width > 0) {
        for (auto& c : components) {
          if (c->IsDestroyed()) continue;
          Kind k = KindOf(c.get());
          if (k != Kind::Image && k != Kind::Text) continue;
          auto* graphic = static_cast<Graphic*>(c.get());
          if (inputs) inputs->Read(*graphic);
          if (!graphic->Enabled()) continue;
          if (k == Kind::Image) {
            AddImage(*static_cast<Image*>(graphic), ToDest(r), alpha, clip);
          } else {
            AddText(*static_cast<TextBase*>(graphic), ToDest(r), alpha, clip);
          }
        }
      }
    }
    if (obj->ChildCount() == 0) return;
    bool clips = rt && ((mask && mask->Enabled()) || (scroll && scroll->viewport == rt) ||
                        (parentScroll && parentScroll->viewport == rt));
    if (clips) {
      Rect r = rt->CanvasRect();
      clip = clip ? Rect::Intersect(*clip, r) : r;
      if (clip->width <= 0 || clip->height <= 0) return;
    }
    for (auto& child : obj->Children()) Collect(child.get(), alpha, clip, scroll);
  }

  DrawnItem& AddItem(const Graphic& g, DrawState::Kind kind, const DestRect& d, float alpha,
                     const std::optional<Rect>& clip) {
    DrawnItem& item = items.emplace_back();
    item.graphic = &g;
    DrawState& s = item.state;
    s.kind = kind;
    s.dest = d;
    s.alpha = alpha;
    if (clip) {
      s.clipped = true;
      s.clip = ToDest(*clip);
    }
    return item;
  }

  void AddImage(const Image& img, const DestRect& d, float alpha, const std::optional<Rect>& clip) {
    DrawnItem& item = AddItem(img, DrawState::Kind::Image, d, alpha, clip);
    DrawState& s = item.state;
    ImageSettings(img, s, kCopy);
    // Images draw inside their rectangle only.
    item.bounds = Pixels(d, 1);
    if (s.clipped) item.bounds = PixelBox::Intersect(item.bounds, Pixels(s.clip, 0));
  }

  void AddText(const TextBase& text, const DestRect& d, float alpha, const std::optional<Rect>& clip) {
    DrawnItem& item = AddItem(text, DrawState::Kind::Text, d, alpha, clip);
    DrawState& s = item.state;
    TextSettings(text, s, kCopy);
    // A label that is as it was covers what it covered; else its layout
    // says (text may run outside its rectangle).
    if (tracker) {
      if (const DrawnItem* before = tracker->Previous(&text); before && before->state == s) {
        item.bounds = before->bounds;
        return;
      }
    }
    item.bounds = TextPixels(text, d);
    if (s.clipped) item.bounds = PixelBox::Intersect(item.bounds, Pixels(s.clip, 0));
  }

  // Where a label's layout lands, and the clip of a truncated label.
  struct TextPlacement {
    CachedLayout* layout = nullptr;
    double x = 0, y = 0;
    bool truncated = false;
    DestRect truncation;
  };

  TextPlacement PlaceText(const TextBase& text, const DestRect& d) {
    TextPlacement t;
    int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    bool wrap = text.horizontalOverflow == HorizontalWrapMode::Wrap;
    // A width makes Pango wrap (or cut) and align; text that overflows gets
    // no width and is aligned by hand below.
    bool bounded = wrap || text.ellipsis;
    t.layout = &LayoutFor(text, d, bounded, wrap, column);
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

  PixelBox TextPixels(const TextBase& text, const DestRect& d) {
    if (text.text.empty() || !text.font) return {};
    TextPlacement t = PlaceText(text, d);
    PangoRectangle ink = t.layout->ink, logical = t.layout->logical;
    int x0 = std::min(ink.x, logical.x), y0 = std::min(ink.y, logical.y);
    int x1 = std::max(ink.x + ink.width, logical.x + logical.width);
    int y1 = std::max(ink.y + ink.height, logical.y + logical.height);
    DestRect r{t.x + static_cast<double>(x0) / PANGO_SCALE, t.y + static_cast<double>(y0) / PANGO_SCALE,
               static_cast<double>(x1 - x0) / PANGO_SCALE, static_cast<double>(y1 - y0) / PANGO_SCALE};
    // Hinting and antialiasing may reach a little past the extents.
    PixelBox b = Pixels(r, 2);
    if (t.truncated) b = PixelBox::Intersect(b, Pixels(t.truncation, 0));
    return b;
  }

  // Whether the first item that touches `box` is a plain opaque colour that
  // covers every pixel of it whole (so what lay under it does not show and
  // the box need not be cleared first).
  bool CoveredOpaquely(const PixelBox& box) const {
    const auto& p = placement;
    auto covers = [&](const DestRect& d) {
      return p.offsetX + d.x * p.scale <= box.x0 && p.offsetY + d.y * p.scale <= box.y0 &&
             p.offsetX + (d.x + d.w) * p.scale >= box.x1 && p.offsetY + (d.y + d.h) * p.scale >= box.y1;
    };
    if (!covers({0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y})) return false;
    for (const DrawnItem& item : items) {
      if (item.bounds.Empty() || !item.bounds.Overlaps(box)) continue;
      const DrawState& s = item.state;
      return s.kind == DrawState::Kind::Image && !s.texture && s.type == static_cast<int>(Image::Type::Simple) &&
             s.alpha >= 1 && s.color.a >= 1 && covers(s.dest) && (!s.clipped || covers(s.clip));
    }
    return false;
  }

  // Draws the items that touch `box` (all of them without one).
  void DrawItems(cairo_t* cr, const PixelBox* box) {
    for (const DrawnItem& item : items) {
      if (item.bounds.Empty() || (box && !item.bounds.Overlaps(*box))) continue;
      const DrawState& s = item.state;
      bool clipped = s.clipped;
      if (clipped) {
        cairo_save(cr);
        cairo_rectangle(cr, s.clip.x, s.clip.y, s.clip.w, s.clip.h);
        cairo_clip(cr);
      }
      if (s.kind == DrawState::Kind::Image) {
        DrawImage(cr, static_cast<const Image&>(*item.graphic), s.dest, s.alpha);
      } else {
        DrawText(cr, static_cast<const TextBase&>(*item.graphic), s.dest, s.alpha);
      }
      if (clipped) cairo_restore(cr);
    }
  }

  // The fill clip of a filled image.
  void ClipFill(cairo_t* cr, const Image& img, const DestRect& d) {
    float f = img.FillAmount();
    switch (img.fillMethod) {
      case Image::FillMethod::Horizontal:
        if (img.fillOrigin == 1) {
          cairo_rectangle(cr, d.x + d.w * (1 - f), d.y, d.w * f, d.h);
        } else {
          cairo_rectangle(cr, d.x, d.y, d.w * f, d.h);
        }
        break;
      case Image::FillMethod::Vertical:
        if (img.fillOrigin == 1) {
          cairo_rectangle(cr, d.x, d.y, d.w, d.h * f);
        } else {
          cairo_rectangle(cr, d.x, d.y + d.h * (1 - f), d.w, d.h * f);
        }
        break;
      default: {
        // Radial fills: a pie from the origin's direction.
        double cx = d.x + d.w / 2, cy = d.y + d.h / 2, sweep = 2 * kPi, start = 0;
        int o = img.fillOrigin;
        if (img.fillMethod == Image::FillMethod::Radial360) {
          const double starts[] = {kPi / 2, 0, -kPi / 2, kPi};  // bottom, right, top, left
          start = starts[std::clamp(o, 0, 3)];
        } else if (img.fillMethod == Image::FillMethod::Radial180) {
          sweep = kPi;
          const double px[] = {0.5, 0, 0.5, 1}, py[] = {1, 0.5, 0, 0.5};  // bottom, left, top, right edges
          const double starts[] = {kPi, -kPi / 2, 0, kPi / 2};
          int k = std::clamp(o, 0, 3);
          cx = d.x + d.w * px[k];
          cy = d.y + d.h * py[k];
          start = starts[k];
        } else {
          sweep = kPi / 2;
          const double px[] = {0, 0, 1, 1}, py[] = {1, 0, 0, 1};  // corners: bottom-left, top-left, top-right, bottom-right
          const double starts[] = {-kPi / 2, 0, kPi / 2, kPi};
          int k = std::clamp(o, 0, 3);
          cx = d.x + d.w * px[k];
          cy = d.y + d.h * py[k];
          start = starts[k];
        }
        double radius = std::hypot(d.w, d.h) * 2;
        cairo_move_to(cr, cx, cy);
        if (img.fillClockwise) {
          cairo_arc(cr, cx, cy, radius, start, start + sweep * f);
        } else {
          cairo_arc_negative(cr, cx, cy, radius, start, start - sweep * f);
        }
        cairo_close_path(cr);
        break;
      }
    }
    cairo_clip(cr);
  }

  // Draws the sprite area (sx, sy, sw, sh) of `surface` into `d`: from its
  // kept scaled copy where there can be one, else scaled as it is drawn.
  void Blit(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const DestRect& d,
            double alpha) {
    if (sw <= 0 || sh <= 0 || d.w <= 0 || d.h <= 0) return;
    if (scaled.Draw(cr, surface, sx, sy, sw, sh, d.x, d.y, d.w, d.h, alpha)) return;
    cairo_save(cr);
    cairo_rectangle(cr, d.x, d.y, d.w, d.h);
    cairo_clip(cr);
    cairo_surface_t* area = SetScaledAreaSource(cr, surface, sx, sy, sw, sh, d.x, d.y, d.w, d.h);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(area);
  }

  void DrawImage(cairo_t* cr, const Image& img, DestRect d, float groupAlpha) {
    Color c = img.DisplayColor();
    double alpha = c.a * groupAlpha;
    if (alpha <= 0 || d.w <= 0 || d.h <= 0) return;
    if (img.type == Image::Type::Filled && img.FillAmount() <= 0) return;
    const auto& sprite = img.ActiveSprite();
    cairo_save(cr);
    if (img.type == Image::Type::Filled) ClipFill(cr, img, d);
    if (!sprite || !sprite->texture || sprite->texture->width <= 0) {
      cairo_rectangle(cr, d.x, d.y, d.w, d.h);
      cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
      cairo_fill(cr);
      cairo_restore(cr);
      return;
    }
    cairo_surface_t* surface = IsWhite(c) ? SurfaceFor(sprite->texture) : TintedSurfaceFor(sprite->texture, c);
    double sx = sprite->x, sy = sprite->y, sw = sprite->width, sh = sprite->height;
    if (img.preserveAspect && img.type != Image::Type::Sliced && sw > 0 && sh > 0) {
      double s = std::min(d.w / sw, d.h / sh);
      double w = sw * s, h = sh * s;
      d = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
    }
    if (img.type == Image::Type::Sliced && sprite->HasBorder()) {
      double l = sprite->borderLeft, r = sprite->borderRight, t = sprite->borderTop, b = sprite->borderBottom;
      // Borders shrink together when the rectangle is smaller than they are.
      double kx = l + r > d.w ? d.w / (l + r) : 1, ky = t + b > d.h ? d.h / (t + b) : 1;
      double L = l * kx, R = r * kx, T = t * ky, B = b * ky;
      const double srcX[] = {sx, sx + l, sx + sw - r, sx + sw};
      const double srcY[] = {sy, sy + t, sy + sh - b, sy + sh};
      const double dstX[] = {d.x, d.x + L, d.x + d.w - R, d.x + d.w};
      const double dstY[] = {d.y, d.y + T, d.y + d.h - B, d.y + d.h};
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
          Blit(cr, surface, srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row],
               {dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]}, alpha);
        }
      }
    } else if (img.type == Image::Type::Tiled && sw > 0 && sh > 0) {
      // The sprite repeats at its own size (a pixel per unit) from the
      // rectangle's top-left corner.
      cairo_surface_t* area = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
      cairo_save(cr);
      cairo_rectangle(cr, d.x, d.y, d.w, d.h);
      cairo_clip(cr);
      cairo_set_source_surface(cr, area, d.x, d.y);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
      cairo_paint_with_alpha(cr, alpha);
      cairo_restore(cr);
      cairo_surface_destroy(area);
    } else {
      Blit(cr, surface, sx, sy, sw, sh, d, alpha);
    }
    cairo_restore(cr);
  }

  void DrawText(cairo_t* cr, const TextBase& text, const DestRect& d, float groupAlpha) {
    if (text.text.empty() || !text.font) return;
    Color c = text.DisplayColor();
    double alpha = groupAlpha;
    if (c.a * alpha <= 0) return;
    TextPlacement t = PlaceText(text, d);
    cairo_save(cr);
    if (t.truncated) {
      cairo_rectangle(cr, t.truncation.x, t.truncation.y, t.truncation.w, t.truncation.h);
      cairo_clip(cr);
    }
    bool group = alpha < 0.999 && text.ParsesMarkup();
    if (group) cairo_push_group(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, group ? c.a : c.a * alpha);
    cairo_move_to(cr, t.x, t.y);
    // Updating a layout from the drawing context marks the shared text
    // context changed, each time, and every layout then shapes its text
    // again. The layouts were laid out in that context as set for this
    // frame's placement, so this is needed only where the drawing context
    // transforms differently.
    if (!TextContextMatches(cr)) pango_cairo_update_layout(cr, t.layout->layout);
    pango_cairo_show_layout(cr, t.layout->layout);
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
  }

  // Whether the text context was set for the transformation `cr` draws
  // with (its translation aside, which does not move the layout).
  bool TextContextMatches(cairo_t* cr) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const PangoMatrix* p = pango_context_get_matrix(pango);
    if (!p) return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1;
    return p->xx == m.xx && p->yx == m.yx && p->xy == m.xy && p->yy == m.yy;
  }

  CachedLayout& LayoutFor(const TextBase& text, const DestRect& d, bool bounded, bool wrap, int column) {
    // The frame's scale moves the hinted metrics.
    // The key holds the values' bytes (formatting them as text each frame
    // cost more than the rest of finding the layout).
    std::string& key = keyScratch;
    key.clear();
    auto addString = [&](const std::string& v) {
      AppendBytes(key, v.size());
      key += v;
    };
    AppendBytes(key, frameScale);
    addString(text.text);
    addString(text.font->families);
    for (double v : {static_cast<double>(text.fontSize), static_cast<double>(text.fontStyle), static_cast<double>(column),
                     static_cast<double>(wrap), static_cast<double>(text.ellipsis), static_cast<double>(text.ParsesMarkup()),
                     static_cast<double>(text.lineSpacing), bounded ? d.w : -1.0, wrap && text.ellipsis ? d.h : -1.0}) {
      AppendBytes(key, v);
    }
    CachedLayout& c = layouts[&text];
    auto alive = text.AliveToken();
    if (c.layout && c.key == key && !c.alive.owner_before(alive) && !alive.owner_before(c.alive)) return c;
    if (c.layout) g_object_unref(c.layout);
    c = CachedLayout{};
    c.alive = alive;
    c.key = key;
    PangoLayout* layout = pango_layout_new(pango);
    PangoFontDescription* desc = MakeFontDescription(*text.font, text.fontSize, text.fontStyle);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (text.ParsesMarkup()) {
      std::string markup = RichTextToPangoMarkup(text.text);
      pango_layout_set_markup(layout, markup.c_str(), static_cast<int>(markup.size()));
    } else {
      pango_layout_set_text(layout, text.text.c_str(), static_cast<int>(text.text.size()));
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

  void PruneLayouts() {
    for (auto it = layouts.begin(); it != layouts.end();) {
      if (it->second.alive.expired()) {
        if (it->second.layout) g_object_unref(it->second.layout);
        it = layouts.erase(it);
      } else {
        ++it;
      }
    }
  }
};

UIRenderer::UIRenderer() : impl_(std::make_unique<Impl>()) {
  impl_->pango = pango_font_map_create_context(SharedFontMap());
  ConfigureContext(impl_->pango);
}

UIRenderer::~UIRenderer() = default;

UIRenderer::Placement UIRenderer::PlaceCanvas(int width, int height) {
  Placement p;
  p.scale = std::min(width / static_cast<double>(Canvas::kReferenceSize.x),
                     height / static_cast<double>(Canvas::kReferenceSize.y));
  p.offsetX = (width - Canvas::kReferenceSize.x * p.scale) / 2;
  p.offsetY = (height - Canvas::kReferenceSize.y * p.scale) / 2;
  return p;
}

// Clears the frame to the background and places the canvas in it.
void UIRenderer::BeginFrame(cairo_t* cr, int width, int height) {
  cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  Place(cr, width, height);
}

// Places the canvas in the frame (and in `cr`, when given).
void UIRenderer::Place(cairo_t* cr, int width, int height) {
  Placement p = PlaceCanvas(width, height);
  if (cr) {
    cairo_translate(cr, p.offsetX, p.offsetY);
    cairo_scale(cr, p.scale, p.scale);
  }
  impl_->frameScale = p.scale;
  impl_->placement = p;
  impl_->canvasBox = {static_cast<int>(std::floor(p.offsetX)), static_cast<int>(std::floor(p.offsetY)),
                      static_cast<int>(std::ceil(p.offsetX + Canvas::kReferenceSize.x * p.scale)),
                      static_cast<int>(std::ceil(p.offsetY + Canvas::kReferenceSize.y * p.scale))};
  impl_->canvasBox = PixelBox::Intersect(impl_->canvasBox, {0, 0, width, height});
}

bool UIRenderer::DrawScene(cairo_surface_t* surface) {
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  Impl& m = *impl_;
  FrameTarget& target = TargetOf(surface);
  bool full = !target.drawn || target.width != width || target.height != height || !(target.background == background);
  // The text context follows the frame's placement; set only when that
  // moves (so a frame with nothing to draw makes no drawing context).
  Placement placement = PlaceCanvas(width, height);
  if (!m.contextSet || placement.scale != m.contextPlacement.scale || placement.offsetX != m.contextPlacement.offsetX ||
      placement.offsetY != m.contextPlacement.offsetY) {
    cairo_t* probe = cairo_create(surface);
    Place(probe, width, height);
    pango_cairo_update_context(probe, m.pango);
    cairo_destroy(probe);
    m.contextSet = true;
    m.contextPlacement = placement;
  }
  Place(nullptr, width, height);

  // A frame that would read of the scene all the target's last frame read
  // (and has no redraw requested, nor a focus ring moved) is that frame
  // again: nothing is collected, compared or drawn.
  auto& requests = RedrawRequests::Current();
  if (!full && target.quiet && requests.LastSerial() == target.requestSerial && target.inputs.Unchanged() &&
      SettingsUnchanged(target.tracker.Last()) && SameRect(FocusRingBounds(), target.focusRing)) {
    lastDamage_.clear();
    m.Prune();
    return false;
  }

  // What the frame holds, compared with what the target shows.
  m.items.clear();
  {
    // The walk's links to the target end with it, however it ends (a walk
    // cut short leaves no record).
    struct Collecting {
      Impl& m;
      ~Collecting() {
        m.inputs = nullptr;
        m.tracker = nullptr;
      }
    } collecting{m};
    m.tracker = full ? nullptr : &target.tracker;
    const bool record = target.quiet && !full;
    if (record) {
      m.inputs = &target.inputs;
      target.inputs.Begin();
    } else {
      target.inputs.Forget();
    }
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
      if (m.inputs) m.inputs->Read(*canvas);
      m.CollectCanvas(canvas);
    }
    if (record) target.inputs.End();
  }
  m.damage.clear();
  if (!full) {
    bool missed = false;
    requests.ForEachAfter(target.requestSerial, missed, [&](const RedrawRequests::Request& r) {
      full = full || r.all;
      DestRect d{r.rect.x + Canvas::kReferenceSize.x / 2, Canvas::kReferenceSize.y / 2 - r.rect.YMax(), r.rect.width,
                 r.rect.height};
      m.damage.push_back(m.Pixels(d, 1));
    });
    full = full || missed;
  }
  target.requestSerial = requests.LastSerial();
  // The focus ring is drawn beyond the widgets: where it was and where it
  // is now are drawn again when it moves, appears or goes.
  std::optional<Rect> ring = FocusRingBounds();
  if (!full && !SameRect(ring, target.focusRing)) {
    for (const auto& r : {target.focusRing, ring}) {
      if (!r) continue;
      DestRect d{r->x + Canvas::kReferenceSize.x / 2, Canvas::kReferenceSize.y / 2 - r->YMax(), r->width, r->height};
      m.damage.push_back(m.Pixels(d, 1));
    }
  }
  target.focusRing = ring;
  if (!full) target.tracker.Compare(m.items, m.damage);
  target.drawn = true;
  target.width = width;
  target.height = height;
  target.background = background;

  lastDamage_.clear();
  if (!full) {
    DamageTracker::Coalesce(m.damage);
    for (const auto& b : m.damage) {
      PixelBox box = PixelBox::Intersect(b, m.canvasBox);
      if (!box.Empty()) lastDamage_.push_back(box);
    }
    if (lastDamage_.empty()) {
      target.tracker.Keep(m.items);
      target.quiet = true;
      m.Prune();
      return false;
    }
  }
  target.quiet = false;
  cairo_t* cr = cairo_create(surface);
  Place(cr, width, height);
  if (full) {
    lastDamage_.push_back({0, 0, width, height});
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, 0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y);
    cairo_clip(cr);
    m.DrawItems(cr, nullptr);
    DrawFocusRing(cr);
  } else {
    for (const PixelBox& box : lastDamage_) {
      // The box cleared to the background (unless its first item covers it)
      // and drawn again, clipped to it.
      cairo_save(cr);
      cairo_matrix_t placed;
      cairo_get_matrix(cr, &placed);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
      cairo_clip(cr);
      if (!m.CoveredOpaquely(box)) {
        cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      cairo_set_matrix(cr, &placed);
      cairo_rectangle(cr, 0, 0, Canvas::kReferenceSize.x, Canvas::kReferenceSize.y);
      cairo_clip(cr);
      m.DrawItems(cr, &box);
      // The ring is drawn over everything, so each box gets its part of it.
      DrawFocusRing(cr);
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  target.tracker.Keep(m.items);
  cairo_surface_flush(surface);
  m.Prune();
  return !lastDamage_.empty();
}

Texture UIRenderer::RenderScene(int width, int height) {
  Texture t;
  RenderScene(t, width, height);
  return t;
}

void UIRenderer::RenderScene(Texture& out, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("frame size must be positive");
  cairo_surface_t*& surface = impl_->frame;
  if (!surface || cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height) {
    if (surface) cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  DrawScene(surface);
  SurfaceToTexture(surface, out);
}

Texture UIRenderer::RenderCanvas(Canvas* canvas, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("frame size must be positive");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  BeginFrame(cr, width, height);
  pango_cairo_update_context(cr, impl_->pango);
  impl_->contextSet = false;  // set for this frame only
  impl_->items.clear();
  if (canvas && canvas->GetSceneObject()) impl_->CollectCanvas(canvas);
  impl_->DrawItems(cr, nullptr);
  impl_->items.clear();
  cairo_destroy(cr);
  Texture t = SurfaceToTexture(surface);
  cairo_surface_destroy(surface);
  return t;
}

Texture SurfaceToTexture(cairo_surface_t* surface) {
  Texture t;
  SurfaceToTexture(surface, t);
  return t;
}

void SurfaceToTexture(cairo_surface_t* surface, Texture& t) {
  cairo_surface_flush(surface);
  t.width = cairo_image_surface_get_width(surface);
  t.height = cairo_image_surface_get_height(surface);
  t.pixels.resize(static_cast<size_t>(t.width) * t.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const size_t width = static_cast<size_t>(t.width);
  for (int y = 0; y < t.height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* dst = &t.pixels[static_cast<size_t>(y) * width * 4];
    if (ConvertOpaqueRow(row, dst, width)) {
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (a != 0 && a != 255) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      dst[x * 4] = static_cast<uint8_t>(r);
      dst[x * 4 + 1] = static_cast<uint8_t>(g);
      dst[x * 4 + 2] = static_cast<uint8_t>(b);
      dst[x * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace engine
