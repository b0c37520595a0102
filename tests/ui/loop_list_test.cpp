#include "ui/loop_list.h"

#include <gtest/gtest.h>

#include <set>

#include "support/engine_test.h"
#include "ui_builders.h"

namespace {

using engine::SceneObject;
using MyFramework::ELayoutType;
using MyFramework::LoopList;

// A viewport of 1200 x `viewHeight` with the content under it, the content
// carrying the list and its item template of `itemSize`.
class LoopListTest : public skyloft::testing::EngineTest {
 protected:
  LoopList* Make(float viewHeight, engine::Vector2 itemSize = {1200, 95},
                 std::function<void(LoopList&)> configure = nullptr, float viewWidth = 1200) {
    viewport = uitest::Rect("Viewport", nullptr, {viewWidth, viewHeight});
    content = uitest::Rect("ListInstall", viewport, {0, 0});
    auto* rt = engine::GetRectTransform(content);
    // With anchorMin still at {0, 1}, the content stretches across the viewport's width. A
    // sizeDelta.x of 0 then means exactly as wide as the viewport, and the list sets the height.
    rt->anchorMax = {1, 1};
    uitest::ItemTemplate(content, itemSize, {"BtnDownload"});
    auto* list = content->AddComponent<LoopList>();
    // Runs before the first SetItemCount, so the content size is worked out from the configured
    // lines and padding.
    if (configure) configure(*list);
    list->onInitItem.AddListener([this](SceneObject* item, int index) {
      bound.push_back({item, index});
    });
    return list;
  }
  // A larger y moves the content up and brings later rows into view; for a horizontal list a more
  // negative x does the same for columns.
  void ScrollTo(float y, float x = 0) { engine::GetRectTransform(content)->anchoredPosition = {x, y}; }
  std::set<int> OutIndexes(const LoopList& list) {
    std::set<int> out;
    for (auto& [k, obj] : list.Items()) out.insert(k);
    return out;
  }

  SceneObject* viewport = nullptr;
  SceneObject* content = nullptr;
  std::vector<std::pair<SceneObject*, int>> bound;
};

struct RangeCase {
  const char* name;
  int count;
  float scrollY;
  int numPerRow;
  int paddingTop;
  int expectMin;
  int expectMax;
};

TEST_F(LoopListTest, RangeCoversTheLinesTouchingTheViewport) {
  // Viewport 300 high, items 95 high with 5 between them.
  const RangeCase cases[] = {
      {"top: four rows, the fourth starting at the bottom edge", 10, 0, 1, 0, 0, 3},
      {"one pitch down", 10, 100, 1, 0, 1, 4},
      {"half a pitch down", 10, 50, 1, 0, 0, 3},
      {"just short of a pitch", 10, 99.99f, 1, 0, 0, 3},
      {"at the end", 10, 700, 1, 0, 7, 9},
      {"fewer items than fit", 3, 0, 1, 0, 0, 2},
      {"three per row, seven items", 7, 0, 3, 0, 0, 6},
      {"three per row, one pitch down", 30, 100, 3, 0, 3, 14},
      {"padding on top", 10, 0, 1, 10, 0, 2},
      {"padding on top, one pitch down", 10, 110, 1, 10, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    skyloft::testing::ResetEngine();
    bound.clear();
    LoopList* list = Make(300, {1200, 95}, [&](LoopList& l) {
      l.numPerRow = c.numPerRow;
      l.padding.top = c.paddingTop;
    });
    list->SetItemCount(c.count);
    ScrollTo(c.scrollY);
    // Called directly so that the new offset takes effect without running a frame.
    list->CheckView();
    EXPECT_EQ(list->MinIndex(), c.expectMin);
    EXPECT_EQ(list->MaxIndex(), c.expectMax);
    std::set<int> expected;
    for (int i = c.expectMin; i <= c.expectMax; ++i) expected.insert(i);
    EXPECT_EQ(OutIndexes(*list), expected);
  }
}

TEST_F(LoopListTest, ContentSizeCoversEveryLineWithItsSpacing) {
  struct Case {
    int count, numPerRow, padTop, padBottom;
    float height;
  } cases[] = {{0, 1, 4, 6, 10}, {7, 3, 0, 0, 300}, {7, 3, 4, 6, 310}, {10, 1, 0, 0, 1000}, {1, 1, 0, 0, 100}};
  for (auto& c : cases) {
    skyloft::testing::ResetEngine();
    LoopList* list = Make(300, {1200, 95}, [&](LoopList& l) {
      l.numPerRow = c.numPerRow;
      l.padding.top = c.padTop;
      l.padding.bottom = c.padBottom;
    });
    list->SetItemCount(c.count);
    EXPECT_FLOAT_EQ(list->ListRect()->sizeDelta->y, c.height) << c.count << " items, " << c.numPerRow << " per row";
    EXPECT_FLOAT_EQ(list->ListRect()->sizeDelta->x, 0);
  }
}

TEST_F(LoopListTest, ScrollingOnePitchMovesTheFirstItemToTheNextIndex) {
  LoopList* list = Make(300);
  list->SetItemCount(10);
  Frames(1);
  SceneObject* first = list->ItemAt(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Item-0");
  // The template object itself is the first item out.
  EXPECT_EQ(first, content->FindChild("Item-0"));
  EXPECT_EQ(engine::GetRectTransform(list->ItemAt(3))->LocalPosition(), (engine::Vector3{0, -300, 0}));

  bound.clear();
  // The range goes from 0..3 to 1..4. Item 0 is taken back before index 4 is served, so the same
  // object moves over within one check: one binding, and nothing left in the pool.
  ScrollTo(100);
  Frames(1);
  EXPECT_EQ(list->ItemAt(0), nullptr);
  EXPECT_EQ(list->ItemAt(4), first);
  EXPECT_EQ(first->Name(), "Item-4");
  EXPECT_EQ(engine::GetRectTransform(first)->LocalPosition(), (engine::Vector3{0, -400, 0}));
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0], std::make_pair(first, 4));
  EXPECT_EQ(list->Pool()->Size(), 0u);
}

TEST_F(LoopListTest, ItemsMadeAreBoundedByTheViewNotTheCount) {
  LoopList* list = Make(300);
  list->SetItemCount(100000);
  for (int step = 0; step < 50; ++step) {
    ScrollTo(static_cast<float>(step) * 37.5f);
    Frames(1);
  }
  ScrollTo(9999400);
  Frames(1);
  EXPECT_EQ(list->MinIndex(), 99994);
  EXPECT_EQ(list->MaxIndex(), 99997);
  size_t items = 0;
  // Counts the children whose names start with "Item", which takes in pooled objects as well as
  // those in view.
  for (auto& child : content->Children()) items += child->Name().rfind("Item", 0) == 0;
  EXPECT_LE(items, 5u);
}

TEST_F(LoopListTest, ShrinkingReturnsSurplusItemsAndRebindsTheRest) {
  LoopList* list = Make(300);
  list->SetItemCount(10);
  Frames(1);
  bound.clear();
  list->SetItemCount(2);
  EXPECT_TRUE(bound.empty());  // nothing happens before the check
  Frames(1);
  EXPECT_EQ(OutIndexes(*list), (std::set<int>{0, 1}));
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].second, 0);
  EXPECT_EQ(bound[1].second, 1);
  // Four items were out; 2 and 3 went to the pool, hidden but still children under their old
  // names.
  EXPECT_EQ(list->Pool()->Size(), 2u);
  EXPECT_FALSE(content->FindChild("Item-2")->ActiveSelf());
}

TEST_F(LoopListTest, RefreshBindsAtTheNextFrameOnlyItemsThatAreOut) {
  LoopList* list = Make(300);
  list->SetItemCount(10);
  Frames(1);
  bound.clear();
  list->RefreshItem(2);
  list->RefreshItem(8);  // not out: nothing
  EXPECT_TRUE(bound.empty());
  Frames(1);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].second, 2);
  // A second frame binds nothing more, so a refresh request is used up by the check that serves
  // it.
  Frames(1);
  EXPECT_EQ(bound.size(), 1u);
  list->RefreshAll();
  Frames(1);
  // One binding from RefreshItem(2) plus the four items in view.
  EXPECT_EQ(bound.size(), 5u);
}

TEST_F(LoopListTest, BadLineSizesAndCountsChangeNothing) {
  LoopList* list = Make(300);
  list->SetItemCount(4);
  list->numPerRow = 0;
  list->SetItemCount(9);
  EXPECT_EQ(list->Count, 4);
  list->numPerRow = 1;
  list->numPerCol = 0;
  list->SetItemCount(9);
  EXPECT_EQ(list->Count, 4);
  list->numPerCol = 1;
  list->SetItemCount(-1);
  EXPECT_EQ(list->Count, 4);
  EXPECT_FLOAT_EQ(list->ListRect()->sizeDelta->y, 400);
}

TEST_F(LoopListTest, OverscrollAtTheStartFreezesTheItems) {
  LoopList* list = Make(300);
  list->SetItemCount(10);
  Frames(1);
  // A negative offset means the content is pulled past its start, and the check then leaves the
  // items alone. Index 3 stays out although Count is already 3, so code walking Items() can meet
  // an index beyond the count until the content returns to 0.
  ScrollTo(-40);
  bound.clear();
  list->SetItemCount(3);
  Frames(2);
  EXPECT_TRUE(bound.empty());
  EXPECT_EQ(OutIndexes(*list), (std::set<int>{0, 1, 2, 3}));
  ScrollTo(0);
  Frames(1);
  EXPECT_EQ(OutIndexes(*list), (std::set<int>{0, 1, 2}));
}

TEST_F(LoopListTest, ListWithoutItemTemplateFailsClearlyAndChecksNothing) {
  SceneObject* view = uitest::Rect("Viewport", nullptr, {300, 300});
  SceneObject* bare = uitest::Rect("ListEmpty", view, {0, 0});
  EXPECT_THROW(bare->AddComponent<LoopList>(), std::logic_error);
  // The exception leaves the component attached, so it can still be fetched, and SetItemCount on
  // it throws the same way.
  auto* list = bare->GetComponent<LoopList>();
  ASSERT_NE(list, nullptr);
  EXPECT_THROW(list->SetItemCount(3), std::logic_error);
  Frames(2);  // its per-frame check does nothing
  EXPECT_TRUE(list->Items().empty());
}

TEST_F(LoopListTest, CountZeroHasNoItemsOut) {
  LoopList* list = Make(300);
  list->SetItemCount(0);
  Frames(1);
  EXPECT_TRUE(list->Items().empty());
  EXPECT_TRUE(bound.empty());
}

TEST_F(LoopListTest, HorizontalLayoutFillsColumnsLeftToRight) {
  LoopList* list = Make(
      300, {95, 95},
      [](LoopList& l) {
        l.layout = ELayoutType::Horizontal;
        l.numPerCol = 2;
      },
      300);
  list->SetItemCount(9);
  EXPECT_FLOAT_EQ(list->ListRect()->sizeDelta->x, 500);  // five columns
  Frames(1);
  EXPECT_EQ(list->MinIndex(), 0);
  EXPECT_EQ(list->MaxIndex(), 7);  // four columns of two
  EXPECT_EQ(engine::GetRectTransform(list->ItemAt(3))->LocalPosition(), (engine::Vector3{100, -100, 0}));
  ScrollTo(0, -100);
  Frames(1);
  EXPECT_EQ(list->MinIndex(), 2);
  EXPECT_EQ(list->MaxIndex(), 8);
  ScrollTo(0, 20);  // pulled past the start: frozen
  Frames(1);
  EXPECT_EQ(list->MinIndex(), 2);
}

}  // namespace
