/*
 * Shows a long list with few objects by recycling those that scroll out of view. SetItemCount and
 * the refresh calls only change the content size and set flags; CheckView does the work on the
 * next frame. It computes the range, gives back what left it, then takes, places and binds what
 * entered. itemDic and refreshEvent gain and lose their keys together, and Awake must have built
 * the pool first.
 */
#include "ui/loop_list.h"

#include <cmath>
#include <stdexcept>

#include "engine/scene/instantiate.h"
#include "engine/widgets/event_system.h"

namespace MyFramework {

// Copies the settings only. The pool, maps, ranges and cached rectangles start at their defaults,
// so a copy never shares items with its source.
LoopList::LoopList(const LoopList& o)
    : BaseList(o),
      layout(o.layout),
      direction(o.direction),
      alignment(o.alignment),
      numPerRow(o.numPerRow),
      numPerCol(o.numPerCol),
      verticalSpacing(o.verticalSpacing),
      horizontalSpacing(o.horizontalSpacing),
      padding(o.padding) {}

void LoopList::RemapReferences(const engine::CloneMap& map) { BaseList::RemapReferences(map); }

engine::RectTransform* LoopList::ListRect() {
  if (!listRect) listRect = GetRectTransform();
  return listRect;
}

engine::RectTransform* LoopList::ViewRect() {
  if (!viewRect) viewRect = engine::GetRectTransform(GetSceneObject()->Parent());
  return viewRect;
}

float LoopList::ViewHeight() { return ViewRect()->GetRect().height; }
float LoopList::ViewWidth() { return ViewRect()->GetRect().width; }
float LoopList::ItemHeight() { return ItemTemplate()->GetRect().height; }
float LoopList::ItemWidth() { return ItemTemplate()->GetRect().width; }

// Creates the pool that CheckView waits for, with no items out. Saving the template also
// deactivates it until GetItem hands it out.
void LoopList::Awake() {
  if (!ItemTemplate()) throw std::logic_error("list " + ObjectName() + " has no item template (a child named Item)");
  pool = std::make_unique<ListPool>(ListRect(), ItemTemplate());
  itemDic.clear();
  refreshEvent.clear();
  // The template itself is the first item handed out.
  pool->SaveItem(ItemTemplate()->GetSceneObject());
}

engine::SceneObject* LoopList::ItemAt(int index) const {
  auto it = itemDic.find(index);
  return it == itemDic.end() ? nullptr : it->second.lock().get();
}

void LoopList::SetItemCount(int count) {
  if (count < 0 || numPerRow < 1 || numPerCol < 1) return;
  if (!ItemTemplate()) throw std::logic_error("list " + ObjectName() + " has no item template (a child named Item)");
  // An unchanged count still binds the items again but leaves their selection alone.
  if (count != Count) contentChanged_ = true;
  Count = count;
  const float paddingV = static_cast<float>(padding.top + padding.bottom);
  const float paddingH = static_cast<float>(padding.left + padding.right);
  if (layout == ELayoutType::Vertical) {
    // A part-filled last line counts as a whole one: 7 items at 3 per row make 3 lines. With a
    // height of 95, spacing of 5 and padding of 10 in total, the content is 310 high, spacing
    // after the last line included.
    lineNum = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(numPerRow)));
    ListRect()->sizeDelta = {0, (ItemHeight() + verticalSpacing) * static_cast<float>(lineNum) + paddingV};
  } else {
    lineNum = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(numPerCol)));
    ListRect()->sizeDelta = {(ItemWidth() + horizontalSpacing) * static_cast<float>(lineNum) + paddingH, 0};
  }
  // Only items already out have flags; others are bound when they come into view.
  for (auto& [index, flag] : refreshEvent) flag = true;
}

// Leaves contentChanged_ as it is, so refreshing a single item does not by itself drop the
// selection inside it.
void LoopList::RefreshItem(int index) {
  auto it = refreshEvent.find(index);
  if (it != refreshEvent.end()) it->second = true;
}

void LoopList::RefreshAll() {
  contentChanged_ = true;
  for (auto& [index, flag] : refreshEvent) flag = true;
}

void LoopList::CalculateRange() {
  const engine::Vector2 pos = ListRect()->anchoredPosition;
  if (layout == ELayoutType::Vertical) {
    const float p = ItemHeight() + verticalSpacing;
    const float top = static_cast<float>(padding.top);
    minIndex = numPerRow * static_cast<int>((pos.y - top) / p);
    maxIndex = numPerRow * (static_cast<int>((pos.y + ViewHeight() - top) / p) + 1) - 1;
  } else {
    const float p = ItemWidth() + horizontalSpacing;
    const float left = static_cast<float>(padding.left);
    minIndex = numPerCol * static_cast<int>((-pos.x - left) / p);
    maxIndex = numPerCol * (static_cast<int>((ViewWidth() - pos.x - left) / p) + 1) - 1;
  }
  // A count of 10 cuts that range to 4 to 9; a count of 0 makes maxIndex -1, so nothing is shown.
  if (maxIndex > Count - 1) maxIndex = Count - 1;
  if (minIndex < 0) minIndex = 0;
}

engine::Vector3 LoopList::CalculatePos(int index) {
  int column, row;
  if (layout == ELayoutType::Vertical) {
    column = index % numPerRow;
    row = index / numPerRow;
  } else {
    column = index / numPerCol;
    row = index % numPerCol;
  }
  // Rows go down, hence the negative y. Index 5 at 2 per row is column 1, row 2: with both pitches
  // 100 and no padding, it sits at (100, -200).
  return {(ItemWidth() + horizontalSpacing) * static_cast<float>(column) + static_cast<float>(padding.left),
          -static_cast<float>(padding.top) - (ItemHeight() + verticalSpacing) * static_cast<float>(row), 0};
}

void LoopList::CheckView() {
  if (!pool) return;  // never set up: it has no item template (reported then)
  const engine::Vector2 pos = ListRect()->anchoredPosition;
  // While the content is pulled past its start, the items stay as they are and pending flags wait
  // for a later check.
  if (pos.y < -0.01f || pos.x > 0.01f) return;
  CalculateRange();

  auto giveBack = [this](int k) {
    auto it = itemDic.find(k);
    if (it == itemDic.end()) return;
    if (auto obj = it->second.lock(); obj && !obj->IsDestroyed()) {
      // Done before pooling, because the object may come back as a different item.
      engine::EventSystem::Current().DropSelectionWithin(obj.get());
      pool->SaveItem(obj.get());
    }
    itemDic.erase(it);
    refreshEvent.erase(k);
  };
  // Only indexes that were out can be in the map, so the walks are bounded
  // by the previous range, not by the count.
  for (int k = lastMinIndex; k <= minIndex - 1 && k <= lastMaxIndex; ++k) giveBack(k);
  // Moving from 8-15 back to 4-11 returns 12 to 15 here. Starting no lower than lastMinIndex skips
  // indexes that were not out before.
  for (int k = std::max(maxIndex + 1, lastMinIndex); k <= lastMaxIndex; ++k) giveBack(k);
  lastMinIndex = minIndex;
  lastMaxIndex = maxIndex;

  for (int k = minIndex; k <= maxIndex; ++k) {
    auto it = itemDic.find(k);
    if (it == itemDic.end()) {
      engine::SceneObject* obj = pool->GetItem();
      obj->SetName("Item-" + std::to_string(k));
      engine::GetRectTransform(obj)->SetLocalPosition(CalculatePos(k));
      ResetItemEvent(obj, k);
      itemDic[k] = obj->Weak();
      // The item has just been bound, so it needs no refresh.
      refreshEvent[k] = false;
    } else if (refreshEvent[k]) {
      if (auto obj = it->second.lock()) {
        // After a change of the whole list a row may show other data.
        if (contentChanged_) engine::EventSystem::Current().DropSelectionWithin(obj.get());
        ResetItemEvent(obj.get(), k);
      }
      refreshEvent[k] = false;
    }
  }
  // Cleared only after a full pass, so an early return above keeps the pending change.
  contentChanged_ = false;
}

}  // namespace MyFramework
