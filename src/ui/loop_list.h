// The virtualised list for long scrolling lists. It sits on the content
// rectangle of a scroll view (whose parent is the viewport), sizes the
// content for all Count items, and keeps scene objects only for the items
// whose lines meet the viewport. Every frame it works out the visible range,
// returns items that left it to the pool, takes items for newly visible
// indexes from the pool, places and binds them, and binds again the items
// flagged for a refresh. All arithmetic is in single precision.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "ui/base_list.h"
#include "ui/list_pool.h"

namespace MyFramework {

enum class ELayoutType : int32_t { Vertical = 0, Horizontal = 1 };
enum class EDirection : int32_t { TopToBottom = 0, BottomToTop = 1, LeftToRight = 2, RightToLeft = 3 };
enum class EAlignType : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  MiddleLeft = 2,
  MiddleRight = 3,
  LowerLeft = 4,
  LowerCenter = 5
};

struct RectOffset {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};

class LoopList : public BaseList {
 public:
  LoopList() = default;
  LoopList(const LoopList& other);

  ELayoutType layout = ELayoutType::Vertical;
  // Not consulted by the layout: items always start at the upper left.
  EDirection direction = EDirection::TopToBottom;
  EAlignType alignment = EAlignType::UpperLeft;
  int32_t numPerRow = 1;
  int32_t numPerCol = 1;
  float verticalSpacing = 5;
  float horizontalSpacing = 5;
  RectOffset padding;

  engine::RectTransform* ListRect();
  engine::RectTransform* ViewRect();
  float ViewHeight();
  float ViewWidth();
  float ItemHeight();
  float ItemWidth();

  // Ignores a negative count and lines of fewer than one item. Sets Count
  // and the content size; the items change at the next check.
  void SetItemCount(int count) override;
  // Flags item `index` for binding again at the next check, if it is out.
  void RefreshItem(int index);
  void RefreshAll();

  void Awake() override;
  void Update() override { CheckView(); }

  // The state of the last check, for the panels' tests and diagnostics.
  int MinIndex() const { return minIndex; }
  int MaxIndex() const { return maxIndex; }
  int LineNum() const { return lineNum; }
  // The items out now, by index.
  const std::map<int, std::weak_ptr<engine::SceneObject>>& Items() const { return itemDic; }
  engine::SceneObject* ItemAt(int index) const;
  const ListPool* Pool() const { return pool.get(); }

  // The per-frame check; public so that a caller can run it at once.
  void CheckView();

  std::string TypeName() const override { return "LoopList"; }
  std::shared_ptr<engine::Component> Clone() const override { return std::make_shared<LoopList>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void CalculateRange();
  engine::Vector3 CalculatePos(int index);

  std::unique_ptr<ListPool> pool;
  engine::RectTransform* listRect = nullptr;
  engine::RectTransform* viewRect = nullptr;
  int minIndex = 0;
  int maxIndex = 0;
  int lastMinIndex = 0;
  int lastMaxIndex = 0;
  int lineNum = 0;
  std::map<int, bool> refreshEvent;
  // The count changed or every row was asked to refresh: a row may now
  // show another record, so it drops its selection.
  bool contentChanged_ = false;
  std::map<int, std::weak_ptr<engine::SceneObject>> itemDic;
};

}  // namespace MyFramework

#include "engine/reflect/reflect.h"
namespace MyFramework {
SKYLOFT_REFLECT_ENUM(ELayoutType, "MyFramework.ELayoutType", Vertical, Horizontal)
SKYLOFT_REFLECT_ENUM(EDirection, "MyFramework.EDirection", TopToBottom, BottomToTop, LeftToRight, RightToLeft)
SKYLOFT_REFLECT_ENUM(EAlignType, "MyFramework.EAlignType", UpperLeft, UpperCenter, MiddleLeft, MiddleRight, LowerLeft,
                     LowerCenter)
SKYLOFT_REFLECT(RectOffset, "MyFramework.RectOffset", left, right, top, bottom)
SKYLOFT_REFLECT_BEGIN(LoopList, "MyFramework.LoopList")
r.Field("itemTemplate", static_cast<engine::RectTransform* LoopList::*>(&BaseList::itemTemplate));
r.Field("layout", &LoopList::layout);
r.Field("direction", &LoopList::direction);
r.Field("alignment", &LoopList::alignment);
r.Field("numPerRow", &LoopList::numPerRow);
r.Field("numPerCol", &LoopList::numPerCol);
r.Field("verticalSpacing", &LoopList::verticalSpacing);
r.Field("horizontalSpacing", &LoopList::horizontalSpacing);
r.Field("padding", &LoopList::padding);
SKYLOFT_REFLECT_END()
}  // namespace MyFramework
