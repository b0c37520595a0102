#include "engine/render/damage_tracker.h"

#include <algorithm>

namespace engine {

PixelBox PixelBox::Union(const PixelBox& a, const PixelBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox PixelBox::Intersect(const PixelBox& a, const PixelBox& b) {
  PixelBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (r.Empty()) return {};
  return r;
}

const DrawnItem* DamageTracker::Previous(const Graphic* graphic) const {
  auto it = index_.find(graphic);
  return it == index_.end() ? nullptr : &last_[it->second];
}

void DamageTracker::Index() {
  index_.clear();
  index_.reserve(last_.size());
  for (size_t i = 0; i < last_.size(); ++i) index_[last_[i].graphic] = i;
}

void DamageTracker::Keep(std::vector<DrawnItem>& items) {
  // A frame that drew the same graphics in the same order (most frames)
  // keeps the index as it is.
  bool sameOrder = items.size() == last_.size();
  for (size_t i = 0; sameOrder && i < items.size(); ++i) sameOrder = items[i].graphic == last_[i].graphic;
  last_.swap(items);
  if (!sameOrder) Index();
}

void DamageTracker::Compare(const std::vector<DrawnItem>& items, std::vector<PixelBox>& damage) {
  auto add = [&damage](const PixelBox& b) {
    if (!b.Empty()) damage.push_back(b);
  };
  std::vector<char>& seen = seen_;
  seen.assign(last_.size(), 0);
  // The highest earlier position of the items met so far: an item found at a
  // lower one changed places with an item drawn before it, and where they
  // overlap the order of the two decides the pixels.
  long highest = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawnItem& item = items[i];
    size_t at;
    if (i < last_.size() && last_[i].graphic == item.graphic) {
      at = i;
    } else {
      auto it = index_.find(item.graphic);
      if (it == index_.end() || seen[it->second]) {
        add(item.bounds);
        continue;
      }
      at = it->second;
    }
    seen[at] = 1;
    const DrawnItem& before = last_[at];
    bool reordered = static_cast<long>(at) < highest;
    highest = std::max(highest, static_cast<long>(at));
    if (reordered || before.bounds != item.bounds || !(before.state == item.state)) {
      add(before.bounds);
      add(item.bounds);
    }
  }
  for (size_t i = 0; i < last_.size(); ++i) {
    if (!seen[i]) add(last_[i].bounds);
  }
}

void DamageTracker::Coalesce(std::vector<PixelBox>& boxes, size_t limit) {
  // Greedy passes: each box joins the first kept box it meets. Boxes that
  // still overlap afterwards are merely drawn twice, which shows the same.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<PixelBox> kept;
    for (const auto& b : boxes) {
      if (b.Empty()) continue;
      auto it = std::find_if(kept.begin(), kept.end(), [&b](const PixelBox& k) { return k.Meets(b); });
      if (it != kept.end()) {
        *it = PixelBox::Union(*it, b);
      } else {
        kept.push_back(b);
      }
    }
    boxes.swap(kept);
  }
  if (boxes.size() > limit) {
    PixelBox all;
    for (const auto& b : boxes) all = PixelBox::Union(all, b);
    boxes.assign(1, all);
  }
}

}  // namespace engine
