// Start-up with a data folder that cannot be written where the app stores
// something: the app still reaches its list, says so once on the install
// panel's hint line, and leaves what is there as it is. As root a read-only
// mode does not stop a write, so a folder (or a file) stands where the app
// wants the other.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/file_system.h"
#include "engine/io/write_failures.h"
#include "engine/render/ui_renderer.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/widgets/text.h"
#include "screens/screens_world.h"
#include "startup/entry_point.h"
#include "update/update_mgr.h"

namespace skyloft {
namespace {

class StartUpWriteFailuresTest : public testing::ScreensWorld {
 protected:
  // Publishes the app's own version, so the check lets the app start.
  void Begin() {
    if (!server) StartServer();
    engine::fs::WriteAllText(serverRoot + "/assets/package_installer/Version.json", R"({"versionID": "1.0"})");
    OpenDevice({{"versionName", "1.0"}}, Catalogue(2));
  }
  // The first frame of the app, then frames until the list has its rows.
  void StartUp() {
    EntryPoint::RegisterStartupScene();
    engine::Scene::Current().Load(EntryPoint::kSceneName);
    ASSERT_TRUE(RunUntil([&] {
      InstallPanel* p = Ui().GetPanel<InstallPanel>();
      return p && p->listInstall->ItemAt(1);
    }));
  }
  std::string Hint() { return Panel()->GetUI<engine::Text>("TxtHint")->GetText(); }
};

TEST_F(StartUpWriteFailuresTest, AStoredFileThatCannotBeWrittenCostsNeitherTheListNorWhatIsStored) {
  struct Case {
    const char* what;
    std::string blocked;  // under the data folder
    bool folder;          // a folder in a file's place, else a file in a folder's
  };
  const std::vector<Case> cases = {
      {"the stored settings", "settings.sqlite", true},
      {"the package states", "User/StateDic.data", true},
      {"the folder of the package files", "User", false},
      {"the log folder", "Log", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetEngine();
    engine::Settings::Instance().Reset();
    testing::RemoveTree(dataDir);
    engine::fs::CreateDirectories(dataDir);
    const std::string blocked = dataDir + "/" + c.blocked;
    if (c.folder) {
      engine::fs::CreateDirectories(blocked + "/kept");
    } else {
      engine::fs::CreateDirectories(engine::fs::DirectoryName(blocked));
      engine::fs::WriteAllText(blocked, "kept");
    }
    Begin();
    testing::ConsoleCapture console;
    StartUp();
    EXPECT_TRUE(GameMgr::Instance().running);
    EXPECT_TRUE(console.Contains(blocked, engine::LogType::Error));
    // The reason first, then what could not be written, its path shortened
    // in the middle as far as the line needs: the file's name stays.
    const std::string hint = Hint();
    EXPECT_EQ(hint.rfind(GameMgr::kWriteFailureHint, 0), 0u) << hint;
    EXPECT_NE(hint.find("/" + engine::fs::FileName(blocked)), std::string::npos) << hint;
    EXPECT_LT(hint.find(" ("), hint.find('/')) << hint;
    // What stands there stays as it was.
    if (c.folder) {
      EXPECT_TRUE(engine::fs::DirectoryExists(blocked + "/kept"));
    } else {
      EXPECT_EQ(engine::fs::ReadAllText(blocked), "kept");
    }
  }
}

TEST_F(StartUpWriteFailuresTest, TheUserIsToldOnceAndNotThroughTheMessagePanel) {
  engine::fs::CreateDirectories(dataDir + "/settings.sqlite");
  Begin();
  StartUp();
  const std::string told = Hint();
  ASSERT_EQ(told.rfind(GameMgr::kWriteFailureHint, 0), 0u) << told;
  // A later failure of another file does not replace the first notice.
  std::filesystem::remove(dataDir + "/User/SceneDic.data");
  engine::fs::CreateDirectories(dataDir + "/User/SceneDic.data");
  InstallMgr::Instance().Save();
  EXPECT_TRUE(engine::WriteFailures::First().has_value());
  EXPECT_EQ(Hint(), told);
  // The message panel shows its own content only (a stored choice).
  ASSERT_TRUE(RunUntil([&] { return Ui().GetPanel<MessagePanel>() != nullptr; }));
  MessagePanel* message = Ui().GetPanel<MessagePanel>();
  for (auto* text : message->GetSceneObject()->GetComponentsInChildren<engine::Text>()) {
    EXPECT_EQ(text->GetText().find(GameMgr::kWriteFailureHint), std::string::npos);
  }
}

TEST_F(StartUpWriteFailuresTest, ALongNoticeStaysInsideTheHintLineWithItsStartInView) {
  // The reason names the file by its whole path: longer than the line.
  engine::fs::CreateDirectories(dataDir + "/settings.sqlite");
  Begin();
  StartUp();
  ASSERT_EQ(Hint().rfind(GameMgr::kWriteFailureHint, 0), 0u) << Hint();
  Frames(300);  // the update panel has faded out over the list
  engine::UIRenderer renderer;
  const engine::Texture frame = renderer.RenderScene(1280, 720);
  const engine::Rect box = engine::GetRectTransform(Panel()->GetUI<engine::Text>("TxtHint")->GetSceneObject())->CanvasRect();
  // Text wrapped into more lines than the box holds would be centred on it
  // and cut through at its top and bottom edges, its first words hidden
  // above: the rows along those edges show nothing but the background.
  // Canvas points count from the centre, y upwards; the frame's pixels from
  // its top left corner.
  const int left = 640 + static_cast<int>(box.x), right = left + static_cast<int>(box.width);
  const int top = 360 - static_cast<int>(box.y + box.height), bottom = top + static_cast<int>(box.height);
  for (int y : {top + 1, bottom - 2}) {
    for (int x = left; x < right; ++x) {
      ASSERT_EQ(frame.PixelAt(x, y), frame.PixelAt(left, y)) << "text at " << x << "," << y << " of the box " << box.x
                                                              << "," << box.y << " " << box.width << "x" << box.height;
    }
  }
}

TEST_F(StartUpWriteFailuresTest, AFolderThatCanBeWrittenLeavesTheHintAsTheTemplateHasIt) {
  Begin();
  StartUp();
  EXPECT_EQ(Hint().find(GameMgr::kWriteFailureHint), std::string::npos) << Hint();
  EXPECT_FALSE(engine::WriteFailures::First().has_value());
}

}  // namespace
}  // namespace skyloft
