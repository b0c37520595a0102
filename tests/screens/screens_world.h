// The screens on the app's own templates (the asset packages the build packs),
// in the installer's world: a simulated device and, where a test needs one,
// the content server. The engine runs on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installer/game_mgr.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/button.h"
#include "engine/widgets/event_system.h"
#include "installer/install_mgr.h"
#include "installer/installer_world.h"
#include "screens/install_panel.h"
#include "screens/message_panel.h"
#include "ui/loop_list.h"
#include "ui/ui_mgr.h"
#include "ui/ui_template.h"

namespace skyloft::testing {

class ScreensWorld : public InstallerWorld {
 protected:
  static MyFramework::UIMgr& Ui() { return MyFramework::UIMgr::Instance(); }

  // Packages 1..n of type 0, "pkg<i>.apk", "com.environment.p<i>".
  static std::string Catalogue(int n) {
    std::vector<CatalogueRecord> records;
    for (int i = 1; i <= n; ++i) {
      records.push_back({i, "pkg" + std::to_string(i) + ".apk", "com.environment.p" + std::to_string(i), 0,
                         "Package " + std::to_string(i)});
    }
    return CatalogueText({{1, records}});
  }

  // Starts the installer as the update check does when the versions are
  // equal, and runs frames until the install panel and the message panel
  // are placed and the list has its rows out.
  InstallPanel* StartInstaller(nlohmann::ordered_json settings = nlohmann::ordered_json::object(), int packages = 3) {
    OpenDevice(settings, Catalogue(packages));
    GameMgr::Instance().Start();
    EXPECT_TRUE(RunUntil([&] {
      InstallPanel* p = Ui().GetPanel<InstallPanel>();
      return p && Ui().GetPanel<MessagePanel>() && (packages == 0 || p->listInstall->ItemAt(0));
    }));
    return Ui().GetPanel<InstallPanel>();
  }

  // Lets the message panel's hide run to its end.
  void DismissMessage() {
    Ui().Hide<MessagePanel>();
    ASSERT_TRUE(RunUntil([&] { return !Ui().GetPanel<MessagePanel>(); }));
  }

  InstallPanel* Panel() { return Ui().GetPanel<InstallPanel>(); }
  MyFramework::UITemplate* Row(int index) {
    engine::SceneObject* item = Panel()->listInstall->ItemAt(index);
    return item ? item->GetComponent<MyFramework::UITemplate>() : nullptr;
  }
  static bool Shown(MyFramework::UITemplate* row, int control) {
    return row->GetChildren(control)->GetSceneObject()->ActiveSelf();
  }
  // The row's controls 1 to 8 that are active.
  static std::set<int> ActiveStateControls(MyFramework::UITemplate* row) {
    std::set<int> out;
    for (int i = row::kBtnDownload; i <= row::kTxtQueue; ++i) {
      if (Shown(row, i)) out.insert(i);
    }
    return out;
  }

  // Sets a package's state and lets the list draw its row again.
  void ShowState(int32_t id, StateType type, float progress = 0) {
    auto& mgr = InstallMgr::Instance();
    StateInfo& s = mgr.stateDic.at(id);
    s.stateType = type;
    s.downloadingProgress = progress;
    Panel()->RefreshListItem(mgr.idIndexMap.at(id));
    Frames(1);
  }

  // A person's tap: a pointer click at the centre of the object, whatever
  // lies there.
  static void TapAt(engine::SceneObject* obj) {
    ASSERT_NE(obj, nullptr);
    const engine::Vector2 centre = engine::GetRectTransform(obj)->CanvasRect().Center();
    engine::EventSystem::Current().PointerMove(centre);
    engine::EventSystem::Current().Click(centre);
  }
  // The first object of that name under the panel's root that shows.
  static engine::SceneObject* Find(MyFramework::BasePanel* panel, const std::string& name) {
    return Find(panel->GetSceneObject(), name);
  }
  static engine::SceneObject* Find(engine::SceneObject* obj, const std::string& name) {
    if (obj->Name() == name && obj->ActiveInHierarchy()) return obj;
    for (auto& c : obj->Children()) {
      if (auto* f = Find(c.get(), name)) return f;
    }
    return nullptr;
  }
};

}  // namespace skyloft::testing
