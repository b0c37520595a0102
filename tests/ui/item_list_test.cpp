/*
 * Exercises ItemList, which keeps one object per index, along with the ListPool and UITemplate
 * classes used with it. The fixture puts an "Item" template with two buttons under a list object,
 * adds the component, and records fill and button events in two vectors. Tests then change the
 * count, press buttons or feed pointer events, and compare the records with the "Item-N" children.
 * Those fills arrive during the call itself, so no frames are run here.
 */
#include "ui/item_list.h"

#include <gtest/gtest.h>

#include "support/engine_test.h"
#include "ui/list_pool.h"
#include "ui/ui_template.h"
#include "ui_builders.h"

namespace {

using engine::SceneObject;
using MyFramework::ItemList;

class ItemListTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    listObj = uitest::Rect("ListPackages", nullptr, {400, 400});
    // The template goes in before the component, so it is already a child when ItemList is added.
    uitest::ItemTemplate(listObj, {400, 40}, {"BtnDownload", "BtnRemove"});
    list = listObj->AddComponent<ItemList>();
    list->onInitItem.AddListener([this](SceneObject* item, int index) { filled.push_back({item, index}); });
    list->onItemBtnClick.AddListener([this](SceneObject* item, int index, SceneObject* btn, std::string name) {
      clicks.push_back({item, index, btn, name});
    });
  }
  struct Click {
    SceneObject* item;
    int index;
    SceneObject* btn;
    std::string name;
  };
  std::vector<int> FilledIndexes() const {
    std::vector<int> out;
    for (auto& f : filled) out.push_back(f.second);
    return out;
  }
  SceneObject* listObj = nullptr;
  ItemList* list = nullptr;
  std::vector<std::pair<SceneObject*, int>> filled;
  std::vector<Click> clicks;
};

TEST_F(ItemListTest, HoldsAtMostSixtyFourItems) {
  list->SetItemCount(64);
  EXPECT_EQ(list->Count, 64);
  EXPECT_EQ(list->itemList.size(), 64u);
  EXPECT_NE(listObj->FindChild("Item-63"), nullptr);
  EXPECT_TRUE(listObj->FindChild("Item-63")->ActiveSelf());
  // Emptied so that the check below sees the refused call alone. 65 is rejected outright: a clamp
  // to 64 that filled the items again would leave entries here.
  filled.clear();
  list->SetItemCount(65);
  EXPECT_EQ(list->Count, 64);
  EXPECT_EQ(list->itemList.size(), 64u);
  EXPECT_TRUE(filled.empty());
  list->SetItemCount(-1);
  EXPECT_EQ(list->Count, 64);
}

TEST_F(ItemListTest, TheTemplateStaysHiddenAndIsNotAnItem) {
  list->SetItemCount(2);
  EXPECT_FALSE(listObj->FindChild("Item")->ActiveSelf());
  EXPECT_EQ(list->ItemTemplate()->GetSceneObject(), listObj->FindChild("Item"));
}

TEST_F(ItemListTest, GrowingFillsEveryItemAgain) {
  list->SetItemCount(3);
  filled.clear();
  list->SetItemCount(5);
  // Growing from 3 to 5 binds 0, 1 and 2 again, not just the new 3 and 4, so a fill handler must
  // cope with an item it has already filled.
  EXPECT_EQ(FilledIndexes(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(filled[4].first, listObj->FindChild("Item-4"));
}

TEST_F(ItemListTest, CountZeroDestroysEveryItemAndFillsNothing) {
  list->SetItemCount(3);
  filled.clear();
  list->SetItemCount(0);
  EXPECT_EQ(list->Count, 0);
  EXPECT_TRUE(list->itemList.empty());
  EXPECT_TRUE(filled.empty());
  EXPECT_EQ(listObj->FindChild("Item-0"), nullptr);
}

TEST_F(ItemListTest, ButtonInsideAnItemReportsItemIndexButtonAndName) {
  list->SetItemCount(8);
  SceneObject* item = listObj->FindChild("Item-7");
  SceneObject* btn = item->FindChild("BtnRemove");
  btn->GetComponent<engine::Button>()->Press();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, item);
  EXPECT_EQ(clicks[0].index, 7);
  EXPECT_EQ(clicks[0].btn, btn);
  EXPECT_EQ(clicks[0].name, "BtnRemove");
}

TEST_F(ItemListTest, BindingTwiceLeavesOneHandlerPerEvent) {
  list->SetItemCount(2);
  // Item-1 is bound by the count change, by this call and by RefreshAll. One press must still give
  // one click, so binding has to replace handlers rather than stack them.
  list->RefreshItem(1);
  list->RefreshAll();
  listObj->FindChild("Item-1/BtnDownload")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(clicks.size(), 1u);
  // With two items the last index is 1, so 2 is the first one out of range.
  EXPECT_THROW(list->RefreshItem(2), std::out_of_range);
}

TEST_F(ItemListTest, PointerEventsOnAnItemBecomeListEvents) {
  std::vector<std::string> seen;
  list->onSelectItem.AddListener([&](SceneObject*, int i) { seen.push_back("select " + std::to_string(i)); });
  list->onHoverItem.AddListener([&](SceneObject*, int i) { seen.push_back("hover " + std::to_string(i)); });
  list->onDisHoverItem.AddListener([&](SceneObject*, int i) { seen.push_back("leave " + std::to_string(i)); });
  list->SetItemCount(3);
  auto* item = listObj->FindChild("Item-2")->GetComponent<MyFramework::ListItem>();
  // The handlers are called directly with a default event, so neither hit testing nor an event
  // system takes part.
  engine::PointerEventData e;
  item->OnPointerEnter(e);
  item->OnPointerClick(e);
  item->OnPointerExit(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"hover 2", "select 2", "leave 2"}));
}

TEST_F(ItemListTest, PoolHandsOutTheLastSavedFirstThenNewCopies) {
  auto* rt = engine::GetRectTransform(listObj);
  MyFramework::ListPool pool(rt, list->ItemTemplate());
  SceneObject* a = uitest::Rect("a", listObj, {1, 1});
  SceneObject* b = uitest::Rect("b", listObj, {1, 1});
  // Saving hides an object and getting shows it again. With a then b saved, the pool returns b,
  // then a, and the third request finds it empty and copies the template.
  pool.SaveItem(a);
  pool.SaveItem(b);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(pool.GetItem(), b);
  EXPECT_TRUE(b->ActiveSelf());
  EXPECT_EQ(pool.GetItem(), a);
  SceneObject* fresh = pool.GetItem();
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, b);
  EXPECT_EQ(fresh->Parent(), listObj);
  EXPECT_TRUE(fresh->ActiveSelf());
  EXPECT_NE(fresh->GetComponent<MyFramework::ListItem>(), nullptr);
}

TEST_F(ItemListTest, UITemplateAddressesControlsByIndex) {
  SceneObject* item = listObj->FindChild("Item");
  // Added to the template before SetItemCount, so Item-0 is copied with it.
  auto* tmpl = item->AddComponent<MyFramework::UITemplate>();
  tmpl->controls = {engine::GetRectTransform(item->FindChild("BtnDownload")),
                    engine::GetRectTransform(item->FindChild("BtnRemove"))};
  EXPECT_EQ(tmpl->GetControl<engine::Button>(1), item->FindChild("BtnRemove")->GetComponent<engine::Button>());
  // The index is valid, but BtnDownload carries no ListItem, so the lookup gives null just as the
  // out-of-range indexes 2 and -1 do.
  EXPECT_EQ(tmpl->GetControl<MyFramework::ListItem>(0), nullptr);
  EXPECT_EQ(tmpl->GetControl<engine::Button>(2), nullptr);
  EXPECT_EQ(tmpl->GetControl<engine::Button>(-1), nullptr);
  EXPECT_EQ(tmpl->GetChildren(0), tmpl->controls[0]);
  // A copied item's controls are the copy's own.
  list->SetItemCount(1);
  auto* copied = listObj->FindChild("Item-0")->GetComponent<MyFramework::UITemplate>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetChildren(1)->GetSceneObject(), listObj->FindChild("Item-0/BtnRemove"));
}

}  // namespace
