#include "engine/render/draw_list.h"

#include <pango/pango.h>

#include <algorithm>

#include "engine/render/text_layouts.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/image.h"
#include "engine/widgets/scene_walk.h"
#include "engine/widgets/text.h"

namespace engine {

void DrawList::Collect(const SceneWalk& walk, const FrameSpace& space, TextLayouts& layouts,
                       const DamageTracker* previous) {
  space_ = &space;
  layouts_ = &layouts;
  previous_ = previous;
  const auto& groups = walk.Groups();
  groupAlpha_.resize(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    const CanvasGroup& g = *groups[i].group;
    const uint32_t above = groups[i].above;
    groupAlpha_[i] = g.ignoreParentGroups || above == SceneWalk::kNone ? g.alpha : groupAlpha_[above] * g.alpha;
  }
  for (const SceneWalk::Item& item : walk.Items()) {
    if (item.kind == SceneWalk::Kind::Other) continue;
    const float alpha = item.group == SceneWalk::kNone ? 1.0f : groupAlpha_[item.group];
    if (alpha <= 0) continue;
    if (item.clipped && Rect::Intersect(item.rect, item.clip).width <= 0) continue;
    canvasRect_ = walk.Canvases()[item.canvas].rect;
    std::optional<Rect> clip;
    if (item.clipped) clip = item.clip;
    const DestRect d = FrameSpace::ToDest(item.rect, canvasRect_);
    if (item.kind == SceneWalk::Kind::Image) {
      AddImage(*static_cast<const Image*>(item.graphic), d, alpha, clip);
    } else {
      AddText(*static_cast<const TextBase*>(item.graphic), d, alpha, clip);
    }
  }
  space_ = nullptr;
  layouts_ = nullptr;
  previous_ = nullptr;
}

DrawnItem& DrawList::Add(const Graphic& g, DrawState::Kind kind, const DestRect& d, float alpha,
                         const std::optional<Rect>& clip) {
  DrawnItem& item = items_.emplace_back();
  item.graphic = &g;
  DrawState& s = item.state;
  s.kind = kind;
  s.dest = d;
  s.alpha = alpha;
  if (clip) {
    s.clipped = true;
    s.clip = FrameSpace::ToDest(*clip, canvasRect_);
  }
  return item;
}

void DrawList::AddImage(const Image& img, const DestRect& d, float alpha, const std::optional<Rect>& clip) {
  DrawnItem& item = Add(img, DrawState::Kind::Image, d, alpha, clip);
  DrawState& s = item.state;
  const Sprite* sprite = img.ActiveSprite().get();
  s.settings = img.ChangeStamp();
  s.source = sprite;
  s.sourceSettings = sprite ? sprite->ChangeStamp() : 0;
  // Images draw inside their rectangle only.
  item.bounds = space_->Pixels(d, 1);
  if (s.clipped) item.bounds = PixelBox::Intersect(item.bounds, space_->Pixels(s.clip, 0));
}

void DrawList::AddText(const TextBase& text, const DestRect& d, float alpha, const std::optional<Rect>& clip) {
  DrawnItem& item = Add(text, DrawState::Kind::Text, d, alpha, clip);
  DrawState& s = item.state;
  const Font* font = text.font.Get().get();
  s.settings = text.ChangeStamp();
  s.source = font;
  s.sourceSettings = font ? font->ChangeStamp() : 0;
  // A label that is as it was covers what it covered; else its layout
  // says (text may run outside its rectangle).
  if (previous_) {
    if (const DrawnItem* before = previous_->Previous(&text); before && before->state == s) {
      item.bounds = before->bounds;
      return;
    }
  }
  item.bounds = TextPixels(text, d);
  if (s.clipped) item.bounds = PixelBox::Intersect(item.bounds, space_->Pixels(s.clip, 0));
}

PixelBox DrawList::TextPixels(const TextBase& text, const DestRect& d) {
  if (text.text->empty() || !text.font) return {};
  TextLayouts::Placement t = layouts_->Place(text, d, space_->placement.scale);
  PangoRectangle ink = t.layout->ink, logical = t.layout->logical;
  int x0 = std::min(ink.x, logical.x), y0 = std::min(ink.y, logical.y);
  int x1 = std::max(ink.x + ink.width, logical.x + logical.width);
  int y1 = std::max(ink.y + ink.height, logical.y + logical.height);
  DestRect r{t.x + static_cast<double>(x0) / PANGO_SCALE, t.y + static_cast<double>(y0) / PANGO_SCALE,
             static_cast<double>(x1 - x0) / PANGO_SCALE, static_cast<double>(y1 - y0) / PANGO_SCALE};
  // Hinting and antialiasing may reach a little past the extents.
  PixelBox b = space_->Pixels(r, 2);
  if (t.truncated) b = PixelBox::Intersect(b, space_->Pixels(t.truncation, 0));
  return b;
}

}  // namespace engine
