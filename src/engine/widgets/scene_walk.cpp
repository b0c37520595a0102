#include "engine/widgets/scene_walk.h"

#include "engine/scene/change_count.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/canvas.h"
#include "engine/widgets/canvas_group.h"
#include "engine/widgets/image.h"
#include "engine/widgets/rect_mask.h"
#include "engine/widgets/scroll_rect.h"
#include "engine/widgets/text.h"

namespace engine {

const SceneWalk& SceneWalk::Scene() {
  static SceneWalk walk;
  const uint64_t changes = ChangeCounted::SceneChanges();
  if (walk.walked_ && walk.stamp_ == changes) return walk;
  walk.Clear();
  for (Canvas* canvas : Canvas::ActiveCanvases()) walk.AddCanvas(canvas);
  walk.stamp_ = changes;
  walk.walked_ = true;
  return walk;
}

void SceneWalk::WalkCanvas(Canvas* canvas) {
  Clear();
  if (canvas && canvas->GetSceneObject()) AddCanvas(canvas);
  stamp_ = ChangeCounted::SceneChanges();
  walked_ = true;
}

void SceneWalk::Clear() {
  items_.clear();
  groups_.clear();
  canvases_.clear();
}

SceneWalk::Role SceneWalk::RoleOf(Component* c) {
  const std::type_info* type = &typeid(*c);
  auto it = roles_.find(type);
  if (it != roles_.end()) return it->second;
  Role r = dynamic_cast<CanvasGroup*>(c)     ? Role::Group
           : dynamic_cast<Image*>(c)         ? Role::Image
           : dynamic_cast<TextBase*>(c)      ? Role::Text
           : dynamic_cast<Graphic*>(c)       ? Role::OtherGraphic
           : dynamic_cast<RectMask2D*>(c)    ? Role::Mask
           : dynamic_cast<ScrollRect*>(c)    ? Role::Scroll
           : dynamic_cast<RectTransform*>(c) ? Role::Rect
                                             : Role::Other;
  roles_.emplace(type, r);
  return r;
}

void SceneWalk::AddCanvas(Canvas* canvas) {
  SceneObject* root = canvas->GetSceneObject();
  auto* rt = root->GetComponent<RectTransform>();
  if (!rt) return;
  canvases_.push_back({canvas, rt->CanvasRect()});
  Walk(root, kNone, false, {}, {}, {}, nullptr);
}

// `parentScroll` is the scroll view on the parent, whose viewport clips.
void SceneWalk::Walk(SceneObject* obj, uint32_t group, bool clipped, Rect clip, Vector2 clipMin, Vector2 clipMax,
                     const ScrollRect* parentScroll) {
  if (obj->IsDestroyed() || !obj->ActiveSelf()) return;
  const RectTransform* rt = nullptr;
  const RectMask2D* mask = nullptr;
  const ScrollRect* scroll = nullptr;
  // The object's graphics wait until all its groups are known: every group
  // on an object stands over all of its graphics.
  const size_t firstGraphic = graphicsScratch_.size();
  for (const auto& c : obj->Components()) {
    Component* comp = c.get();
    if (comp->IsDestroyed()) continue;
    const Role role = RoleOf(comp);
    switch (role) {
      case Role::Group:
        groups_.push_back({static_cast<const CanvasGroup*>(comp), group});
        group = static_cast<uint32_t>(groups_.size() - 1);
        break;
      case Role::Image:
      case Role::Text:
      case Role::OtherGraphic: graphicsScratch_.push_back({static_cast<Graphic*>(comp), role}); break;
      case Role::Mask:
        if (!mask) mask = static_cast<const RectMask2D*>(comp);
        break;
      case Role::Scroll:
        if (!scroll) scroll = static_cast<const ScrollRect*>(comp);
        break;
      case Role::Rect:
        if (!rt) rt = static_cast<const RectTransform*>(comp);
        break;
      case Role::Other: break;
    }
  }
  // The rectangle is found only for objects that draw or clip: it is the
  // dearest part of the walk (each level above is read).
  Rect r;
  bool placed = false;
  if (rt && graphicsScratch_.size() > firstGraphic) {
    r = rt->CanvasRect();
    placed = true;
    for (size_t i = firstGraphic; i < graphicsScratch_.size(); ++i) {
      auto [graphic, role] = graphicsScratch_[i];
      if (!graphic->Enabled()) continue;
      Item& item = items_.emplace_back();
      item.graphic = graphic;
      item.kind = role == Role::Image ? Kind::Image : role == Role::Text ? Kind::Text : Kind::Other;
      item.clipped = clipped;
      item.canvas = static_cast<uint32_t>(canvases_.size() - 1);
      item.group = group;
      item.rect = r;
      item.clip = clip;
      item.clipMin = clipMin;
      item.clipMax = clipMax;
    }
  }
  graphicsScratch_.resize(firstGraphic);
  if (obj->ChildCount() == 0) return;
  const bool clips = rt && ((mask && mask->Enabled()) || (scroll && scroll->viewport.Get() == rt) ||
                            (parentScroll && parentScroll->viewport.Get() == rt));
  if (clips) {
    if (!placed) r = rt->CanvasRect();
    if (clipped) {
      clip = Rect::Intersect(clip, r);
      clipMin = {std::max(clipMin.x, r.XMin()), std::max(clipMin.y, r.YMin())};
      clipMax = {std::min(clipMax.x, r.XMax()), std::min(clipMax.y, r.YMax())};
    } else {
      clip = r;
      clipMin = {r.XMin(), r.YMin()};
      clipMax = {r.XMax(), r.YMax()};
    }
    clipped = true;
    if (clip.width <= 0 || clip.height <= 0) return;
  }
  for (const auto& child : obj->Children()) Walk(child.get(), group, clipped, clip, clipMin, clipMax, scroll);
}

}  // namespace engine
