#include "cli/script_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include "installer/game_mgr.h"
#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/button.h"
#include "engine/widgets/event_system.h"
#include "engine/widgets/graphic.h"
#include "engine/widgets/scroll_rect.h"
#include "installer/install_mgr.h"
#include "ui/loop_list.h"
#include "ui/ui_mgr.h"

namespace skyloft::cli {

namespace {

using engine::SceneObject;

// The panels on the UI root, the one drawn last first: the Top layer over
// Middle over Bottom, and within a layer later siblings over earlier ones.
std::vector<SceneObject*> PanelsTopFirst() {
  std::vector<SceneObject*> panels;
  if (!MyFramework::UIMgr::HasInstance()) return panels;
  auto& ui = MyFramework::UIMgr::Instance();
  for (engine::RectTransform* layer : {ui.top, ui.middle, ui.bottom}) {
    if (!layer || !layer->GetSceneObject()->ActiveInHierarchy()) continue;
    const auto& children = layer->GetSceneObject()->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      // The layer is already known to be active in the hierarchy, so the panel's own flag settles
      // whether it is active.
      if ((*it)->ActiveSelf() && !(*it)->IsDestroyed()) panels.push_back(it->get());
    }
  }
  return panels;
}

// Depth first, inactive objects included: `obj` and its descendants named
// `name` for which `accept` holds.
SceneObject* FindNamed(SceneObject* obj, const std::string& name, const std::function<bool(SceneObject*)>& accept) {
  // A destroyed object takes its whole subtree out of the search, so controls still hanging under
  // it are not returned.
  if (obj->IsDestroyed()) return nullptr;
  if (obj->Name() == name && accept(obj)) return obj;
  for (const auto& child : obj->Children()) {
    if (SceneObject* found = FindNamed(child.get(), name, accept)) return found;
  }
  return nullptr;
}

// The first match on the topmost panel that has one; on that panel, one that
// shows is preferred to one that does not (two frames of a panel may each
// have a button of the same name).
SceneObject* FindOnPanels(const std::string& name, const std::function<bool(SceneObject*)>& accept) {
  for (SceneObject* panel : PanelsTopFirst()) {
    // Both passes run on one panel before the next is tried, so a hidden match on the top panel
    // wins over a showing one on a panel below.
    if (SceneObject* shown = FindNamed(panel, name, [&](SceneObject* o) { return o->ActiveInHierarchy() && accept(o); })) {
      return shown;
    }
    if (SceneObject* found = FindNamed(panel, name, accept)) return found;
  }
  return nullptr;
}

bool HasButton(SceneObject* obj) { return obj->GetComponent<engine::Button>() != nullptr; }

// The names of the buttons under `obj` that show, ", " between them.
void CollectShownButtons(SceneObject* obj, std::string& out) {
  if (obj->IsDestroyed() || !obj->ActiveInHierarchy()) return;
  if (HasButton(obj)) out += (out.empty() ? "" : ", ") + obj->Name();
  for (const auto& child : obj->Children()) CollectShownButtons(child.get(), out);
}
bool HasLoopList(SceneObject* obj) { return obj->GetComponent<MyFramework::LoopList>() != nullptr; }

// The panel that `obj` is part of: its ancestor that stands on a UI layer.
SceneObject* PanelOf(SceneObject* obj) {
  if (!obj || !MyFramework::UIMgr::HasInstance()) return nullptr;
  auto& ui = MyFramework::UIMgr::Instance();
  // Climbs until the parent is a layer, so a button deep inside a list row yields the layer's
  // direct child. A layer itself, or an object outside the three layers, yields null.
  for (SceneObject* o = obj; o; o = o->Parent()) {
    SceneObject* parent = o->Parent();
    for (engine::RectTransform* layer : {ui.top, ui.middle, ui.bottom}) {
      if (layer && parent == layer->GetSceneObject()) return o;
    }
  }
  return nullptr;
}

// The other panel that takes a click at the control's centre (a message on
// top of the list, say), or none: a tap there would not reach the control.
SceneObject* PanelCovering(SceneObject* obj) {
  engine::RectTransform* rect = engine::GetRectTransform(obj);
  if (!rect) return nullptr;
  engine::Graphic* hit = engine::EventSystem::Current().Raycast(rect->CanvasRect().Center());
  if (!hit) return nullptr;
  SceneObject* hitPanel = PanelOf(hit->GetSceneObject());
  // Only a hit on a different panel counts as cover. A hit on the same panel, or on something
  // outside the layers, gives null and the tap goes ahead.
  return hitPanel && hitPanel != PanelOf(obj) ? hitPanel : nullptr;
}

// A click where a person would put the pointer: the centre of the control.
void ClickCentreOf(SceneObject* obj) {
  engine::RectTransform* rect = engine::GetRectTransform(obj);
  if (!rect) return;
  const engine::Vector2 centre = rect->CanvasRect().Center();
  auto& events = engine::EventSystem::Current();
  events.PointerMove(centre);
  events.Click(centre);
}

// The scroll view that moves `content`.
engine::ScrollRect* ScrollViewOf(SceneObject* content) {
  engine::RectTransform* rect = engine::GetRectTransform(content);
  for (SceneObject* p = content->Parent(); p; p = p->Parent()) {
    // Comparing the content skips a scroll view that encloses the list but moves something else,
    // as with nested views.
    if (auto* scroll = p->GetComponent<engine::ScrollRect>(); scroll && scroll->content == rect) return scroll;
  }
  return nullptr;
}

// Stream formatting leaves out trailing zeros: 10 gives "10", where std::to_string would give
// "10.000000".
std::string Seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

}  // namespace

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions, ScriptServices services)
    : actions_(std::move(actions)), services_(std::move(services)) {}

// The hook's lambda holds `this`, so it must be removed before the player goes away.
ScriptPlayer::~ScriptPlayer() { Stop(); }

// A hook_ of 0 means not hooked, which makes a second Start or Stop do nothing. Stop keeps next_,
// so a later Start goes on with the same action.
void ScriptPlayer::Start() {
  if (hook_) return;
  hook_ = engine::FrameLoop::Main().AddHook(engine::FramePhase::Late, [this] { Step(); });
}

void ScriptPlayer::Stop() {
  if (!hook_) return;
  engine::FrameLoop::Main().RemoveHook(hook_);
  hook_ = 0;
}

double ScriptPlayer::Elapsed() const { return engine::FrameLoop::Main().Time() - startTime_; }

// The text begins with "line ", so it is never empty and Failed() holds from here on. next_ stays
// on the failed action. Handlers must still return false after calling this.
void ScriptPlayer::Fail(const ScriptAction& action, const std::string& reason) {
  failure_ = "line " + std::to_string(action.line) + ": " + reason + " (" + action.text + ")";
  engine::Console::Error("script stopped at " + failure_);
  Stop();
}

void ScriptPlayer::Step() {
  if (finished_ || Failed()) return;
  // Reached with an empty script, which finishes on its first step.
  if (next_ >= actions_.size()) {
    finished_ = true;
    return;
  }
  const ScriptAction& action = actions_[next_];
  // The clock starts on the action's first step, not when the previous action ended, so Elapsed()
  // is 0 there and "wait 0" takes one frame.
  if (!started_) {
    started_ = true;
    startTime_ = engine::FrameLoop::Main().Time();
    phase_ = 0;
  }
  bool done = false;
  // An exception from a handler or service, such as a screenshot that cannot be saved, becomes the
  // script's failure instead of leaving through the frame loop.
  try {
    done = Run(action);
  } catch (const std::exception& e) {
    Fail(action, e.what());
    return;
  }
  if (Failed()) return;
  if (done) {
    started_ = false;
    ++next_;
    // Set in the same frame as the last action, so the owner need not wait another frame to see
    // it. The hook stays until Stop, and further steps return at once.
    if (next_ >= actions_.size()) finished_ = true;
  }
}

bool ScriptPlayer::Run(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptActionKind::Tap:
      return Tap(a);
    case ScriptActionKind::TapRow:
      return TapRow(a);
    case ScriptActionKind::Scroll:
      return Scroll(a);
    case ScriptActionKind::Wait:
      return Elapsed() >= a.seconds;
    case ScriptActionKind::WaitFor:
      return WaitFor(a);
    case ScriptActionKind::WaitUntil:
      return WaitUntil(a);
    case ScriptActionKind::Back:
      if (!services_.back) {
        Fail(a, "this run has no device that could send the user back");
        return false;
      }
      services_.back();
      return true;
    case ScriptActionKind::PauseApp:
      engine::Scene::Current().RaiseAppPause(true);
      return true;
    case ScriptActionKind::ResumeApp:
      engine::Scene::Current().RaiseAppPause(false);
      return true;
    case ScriptActionKind::Screenshot:
      return Screenshot(a);
    case ScriptActionKind::Quit:
      GameMgr::Instance().Quit();
      return true;
    case ScriptActionKind::Close:
      // The run ends after this frame; the app's own quit never runs.
      engine::FrameLoop::Main().Quit();
      return true;
  }
  return true;
}

bool ScriptPlayer::Screenshot(const ScriptAction& a) {
  if (!services_.screenshot) {
    Fail(a, "this run cannot take screenshots");
    return false;
  }
  if (phase_ == 0) {
    saving_ = services_.screenshot(a.file);
    phase_ = 1;
  }
  if (saving_.valid() && saving_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  auto saved = std::move(saving_);
  saving_ = {};
  if (saved.valid()) saved.get();
  screenshots_.push_back(a.file);
  engine::Console::Info("screenshot " + a.file);
  return true;
}

// Returns false to try again next frame while the button is missing or covered. Both waits share
// one clock: a button that appears after 8 seconds has about 2 left to become uncovered. The tap
// is done once the click is sent, whether or not the button reacts.
bool ScriptPlayer::Tap(const ScriptAction& a) {
  SceneObject* button = FindOnPanels(a.name, HasButton);
  if (!button) {
    if (Elapsed() >= kControlWaitSeconds) {
      Fail(a, "no panel has a button named " + a.name + " (waited " + Seconds(kControlWaitSeconds) + " seconds)");
    }
    return false;
  }
  if (!Reachable(a, button)) return false;
  ClickCentreOf(button);
  return true;
}

bool ScriptPlayer::Reachable(const ScriptAction& a, SceneObject* button) {
  SceneObject* cover = PanelCovering(button);
  if (!cover) return true;
  if (Elapsed() >= kControlWaitSeconds) {
    Fail(a, a.name + " is covered by " + cover->Name() + " (waited " + Seconds(kControlWaitSeconds) + " seconds)");
  }
  return false;
}

bool ScriptPlayer::TapRow(const ScriptAction& a) {
  SceneObject* listObj = FindOnPanels(a.list, HasLoopList);
  if (!listObj) {
    if (Elapsed() >= kControlWaitSeconds) {
      Fail(a, "no panel has a list named " + a.list + " (waited " + Seconds(kControlWaitSeconds) + " seconds)");
    }
    return false;
  }
  auto* list = listObj->GetComponent<MyFramework::LoopList>();
  if (a.index >= list->Count) {
    Fail(a, a.list + " has " + std::to_string(list->Count) + " rows; there is no row " + std::to_string(a.index));
    return false;
  }
  if (phase_ == 0) {
    // Scroll the row into view, as a person would before tapping it.
    if (engine::ScrollRect* scroll = ScrollViewOf(listObj)) {
      engine::RectTransform* content = list->ListRect();
      const float pitch = list->ItemHeight() + list->verticalSpacing;
      const float rowTop = static_cast<float>(list->padding.top) + pitch * static_cast<float>(a.index / std::max(1, list->numPerRow));
      const float rowBottom = rowTop + list->ItemHeight();
      const float view = list->ViewHeight();
      const float maxY = std::max(0.0f, content->Size().y - view);
      float y = content->anchoredPosition->y;
      if (rowTop < y) y = rowTop;
      if (rowBottom > y + view) y = rowBottom - view;
      y = std::clamp(y, 0.0f, maxY);
      scroll->StopMovement();
      content->anchoredPosition = {content->anchoredPosition->x, y};
    }
    phase_ = 1;
    return false;  // the list binds the rows now in view at its next check
  }
  SceneObject* item = list->ItemAt(a.index);
  if (!item) {
    if (Elapsed() >= kControlWaitSeconds) Fail(a, "row " + std::to_string(a.index) + " of " + a.list + " does not show");
    return false;
  }
  SceneObject* button = FindNamed(item, a.name, HasButton);
  if (!button) {
    Fail(a, "row " + std::to_string(a.index) + " of " + a.list + " has no button named " + a.name);
    return false;
  }
  // A button the row does not show (another state's) cannot be tapped: a
  // click there would land on whatever the row shows in its place. A script
  // waits for the state first (wait-until).
  if (!button->ActiveInHierarchy()) {
    std::string shown;
    CollectShownButtons(item, shown);
    Fail(a, "row " + std::to_string(a.index) + " of " + a.list + " does not show " + a.name + " (it shows " +
                (shown.empty() ? "no button" : shown) + ")");
    return false;
  }
  if (!Reachable(a, button)) return false;
  ClickCentreOf(button);
  return true;
}

bool ScriptPlayer::Scroll(const ScriptAction& a) {
  SceneObject* listObj = FindOnPanels(a.list, HasLoopList);
  if (!listObj) {
    if (Elapsed() >= kControlWaitSeconds) {
      Fail(a, "no panel has a list named " + a.list + " (waited " + Seconds(kControlWaitSeconds) + " seconds)");
    }
    return false;
  }
  engine::ScrollRect* scroll = ScrollViewOf(listObj);
  if (!scroll) {
    Fail(a, a.list + " is not inside a scroll view");
    return false;
  }
  // The wheel over the middle of the view: positive y scrolls away from the
  // user, towards the start, so later rows take a negative delta.
  engine::RectTransform* view = scroll->ViewRect();
  const engine::Vector2 centre = view->CanvasRect().Center();
  // Dividing by the sensitivity turns pixels into wheel units: 120 pixels at a sensitivity of 40
  // give a delta of -3. A sensitivity of 0 is replaced by 1 to avoid dividing by zero.
  const float perUnit = scroll->scrollSensitivity != 0 ? scroll->scrollSensitivity : 1;
  auto& events = engine::EventSystem::Current();
  events.PointerMove(centre);
  events.Scroll(centre, {0, static_cast<float>(-a.pixels) / perUnit});
  return true;
}

bool ScriptPlayer::WaitFor(const ScriptAction& a) {
  // Checked before the time limit, so a control that shows on the very frame the limit is reached
  // still counts.
  if (FindOnPanels(a.name, [](SceneObject* o) { return o->ActiveInHierarchy(); })) return true;
  if (Elapsed() >= a.seconds) {
    Fail(a, "no control named " + a.name + " showed within " + Seconds(a.seconds) + " seconds");
  }
  return false;
}

bool ScriptPlayer::WaitUntil(const ScriptAction& a) {
  // Holds the latest finding for the failure message. A missing manager or an unlisted package is
  // no error by itself, as either may still appear before the limit.
  std::string now = "is not in the list";
  if (InstallMgr::HasInstance()) {
    auto& states = InstallMgr::Instance().stateDic;
    if (auto it = states.find(a.packageId); it != states.end()) {
      const int state = static_cast<int>(it->second.stateType);
      if (state == a.state) return true;
      now = "is " + StateNameOf(state);
    }
  }
  if (Elapsed() >= a.seconds) {
    Fail(a, "package " + std::to_string(a.packageId) + " " + now + ", not " + StateNameOf(a.state) + ", after " +
                Seconds(a.seconds) + " seconds");
  }
  return false;
}

}  // namespace skyloft::cli
