#include "engine/widgets/event_system.h"

#include <gtest/gtest.h>

#include "engine/widgets/button.h"
#include "engine/widgets/event_trigger.h"
#include "engine/widgets/graphic.h"
#include "support/engine_test.h"
#include "support/ui_builder.h"

namespace skyloft::testing {
namespace {

using namespace engine;

// Records the pointer notifications it gets, with its object's name.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerClickHandler {
 public:
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  void OnPointerEnter(PointerEventData&) override { log_->push_back("enter " + ObjectName()); }
  void OnPointerExit(PointerEventData&) override { log_->push_back("exit " + ObjectName()); }
  void OnPointerClick(PointerEventData&) override { log_->push_back("click " + ObjectName()); }

 private:
  std::vector<std::string>* log_;
};

class EventSystemTest : public CanvasTest {
 protected:
  std::vector<std::string> log;
};

TEST_F(EventSystemTest, EnterAndExitFollowTheHierarchy) {
  // A row with a button inside it: moving from the row onto the button keeps
  // the row entered; leaving both exits both.
  auto* row = MakeImage(canvas, "Item-7", 0, 0, 600, 100)->GetSceneObject();
  row->AddComponent<Recorder>(&log);
  auto* btn = MakeImage(row, "BtnDownload", 500, 18, 64, 64)->GetSceneObject();
  btn->AddComponent<Recorder>(&log);
  auto& es = EventSystem::Current();
  es.PointerMove(CenterOf(row) - Vector2{200, 0});
  es.PointerMove(CenterOf(btn));
  es.PointerMove(CenterOf(row) - Vector2{200, 0});
  es.PointerMove({600, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"enter Item-7", "enter BtnDownload", "exit BtnDownload", "exit Item-7"}));
}

TEST_F(EventSystemTest, ClickGoesToTheNearestHandlerAboveTheHit) {
  auto* row = MakeImage(canvas, "Item-0", 0, 0, 600, 100)->GetSceneObject();
  row->AddComponent<Recorder>(&log);
  auto* label = MakeImage(row, "TxtName", 10, 10, 300, 80);  // a graphic without handlers
  EventSystem::Current().Click(CenterOf(label->GetSceneObject()));
  EXPECT_EQ(log.back(), "click Item-0");
}

TEST_F(EventSystemTest, ObjectsThatAreNotRaycastTargetsLetPointersThrough) {
  auto* below = MakeImage(canvas, "Below", 0, 0, 200, 200)->GetSceneObject();
  below->AddComponent<Recorder>(&log);
  auto* over = MakeImage(canvas, "Over", 0, 0, 200, 200);
  over->raycastTarget = false;
  over->GetSceneObject()->AddComponent<Recorder>(&log);
  EventSystem::Current().Click(CenterOf(below));
  EXPECT_EQ(log.back(), "click Below");
  EXPECT_EQ(EventSystem::Current().Raycast(CenterOf(below))->GetSceneObject(), below);
}

TEST_F(EventSystemTest, EventTriggerEntriesRunForTheirKindInOrder) {
  auto* img = MakeImage(canvas, "ImgIcon", 0, 0, 100, 100)->GetSceneObject();
  auto* trigger = img->AddComponent<EventTrigger>();
  trigger->AddEntry(EventTriggerType::PointerClick, [&](PointerEventData&) { log.push_back("click 1"); });
  trigger->AddEntry(EventTriggerType::PointerEnter, [&](PointerEventData&) { log.push_back("enter"); });
  // Enough entries to make the list grow: the first ones keep their handlers.
  for (int i = 2; i <= 9; ++i) {
    trigger->AddEntry(EventTriggerType::PointerClick, [&, i](PointerEventData&) { log.push_back("click " + std::to_string(i)); });
  }
  EventSystem::Current().Click(CenterOf(img));
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log[0], "enter");
  EXPECT_EQ(log[1], "click 1");
  EXPECT_EQ(log[9], "click 9");
}

TEST_F(EventSystemTest, AHandlerThatThrowsIsReportedAndTheOthersStillRun) {
  ConsoleCapture console;
  auto* img = MakeImage(canvas, "BtnQuit", 0, 0, 100, 100)->GetSceneObject();
  auto* trigger = img->AddComponent<EventTrigger>();
  trigger->AddEntry(EventTriggerType::PointerClick, [](PointerEventData&) { throw std::runtime_error("boom"); });
  auto* btn = img->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  EventSystem::Current().Click(CenterOf(img));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(console.Contains("boom", LogType::Exception));
}

TEST_F(EventSystemTest, DestroyedObjectsAreForgotten) {
  auto* btn = MakeImage(canvas, "BtnA", 0, 0, 100, 100)->GetSceneObject();
  btn->AddComponent<Recorder>(&log);
  auto& es = EventSystem::Current();
  es.PointerDown(CenterOf(btn));
  SceneObject::DestroyImmediate(btn);
  es.PointerUp({600, 300});
  es.PointerMove({500, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"enter BtnA"}));
  EXPECT_TRUE(es.Hovered().empty());
}

TEST_F(EventSystemTest, NewCrossFadeReplacesTheOneUnderWay) {
  auto* g = MakeImage(canvas, "Img", 0, 0, 10, 10);
  g->CrossFadeColor(Color(1, 0, 0), 1.0f, true, true);
  Frames(10);
  g->CrossFadeColor(Color(0, 0, 1), 0.1f, true, true);
  Frames(72);
  EXPECT_TRUE(NearlyEqual(g->TintColor(), Color(0, 0, 1)));
  // On an inactive object a cross-fade lands at once.
  g->GetSceneObject()->SetActive(false);
  g->CrossFadeAlpha(0.25f, 1.0f, true);
  EXPECT_FLOAT_EQ(g->TintColor().a, 0.25f);
  EXPECT_TRUE(NearlyEqual(g->TintColor(), Color(0, 0, 1, 0.25f)));
}

}  // namespace
}  // namespace skyloft::testing
