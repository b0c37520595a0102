// The download manager: tasks made and started, and the one-shot downloads.
#include "download/download_mgr.h"

#include <gtest/gtest.h>

#include "download/download_recorder.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"
#include "support/scripted_http_server.h"
#include "support/test_images.h"

namespace skyloft::testing {
namespace {

using MyFramework::DownloadMgr;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// Checks the manager's entry points against a local server that knows three paths and answers 404
// to the rest. Each test starts downloads, then runs frames until the handlers have recorded a
// result, since the outcome is delivered while frames run. What it then compares is the recorded
// values, the requests the server saw and the files in the data folder.
class DownloadMgrTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Filled before the server exists, because the server's handler reads it through this.
    png = MakePng(6, 2);
    server = std::make_unique<ScriptedHttpServer>([this](const Request& r) {
      std::string body;
      if (r.path == "/notes.txt") body = "new in this build";
      else if (r.path == "/data.bin") body = std::string("\0\1\2\3", 4);
      else if (r.path == "/icon.png") body = png;
      else return Reply{StatusHead("HTTP/1.1 404 Not Found", {"Content-Length: 0"}), ""};
      return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())}), body};
    });
  }
  void TearDown() override {
    // The handler uses this fixture, so the server goes while the fixture and the engine are still
    // whole.
    server.reset();
    EngineTest::TearDown();
  }
  std::string png;
  std::unique_ptr<ScriptedHttpServer> server;
};

TEST_F(DownloadMgrTest, CreatedTaskSendsNothingUntilStarted) {
  DownloadRecorder rec;
  auto task = rec.Make(server->Url("/data.bin"), dataDir + "/data.bin");
  Frames(5);
  // Real time has to pass as well as frames, or a request sent by mistake might not have reached
  // the server yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_FALSE(task->IsRunning());
}

TEST_F(DownloadMgrTest, StartDownloadMakesIndependentTasks) {
  int done = 0;
  auto a = DownloadMgr::StartDownload(server->Url("/data.bin"), dataDir + "/a.bin", nullptr, nullptr, nullptr,
                                      [&] { ++done; });
  auto b = DownloadMgr::StartDownload(server->Url("/data.bin"), dataDir + "/b.bin", nullptr, nullptr, nullptr,
                                      [&] { ++done; });
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->IsRunning());
  EXPECT_TRUE(b->IsRunning());
  ASSERT_TRUE(RunFramesUntil([&] { return done == 2; }));
  // One HEAD request per task shows that the second start did not share the first one's run,
  // although both ask for the same address.
  EXPECT_EQ(server->CountOf("HEAD"), 2u);
  EXPECT_EQ(ReadFile(dataDir + "/a.bin"), std::string("\0\1\2\3", 4));
}

TEST_F(DownloadMgrTest, TextAndBytes) {
  std::string text;
  std::vector<uint8_t> bytes;
  std::vector<std::string> errors;
  DownloadMgr::DownloadText(server->Url("/notes.txt"), [&](const std::string& e) { errors.push_back(e); },
                            [&](const std::string& t) { text = t; });
  DownloadMgr::DownloadBytes(server->Url("/data.bin"), [&](const std::string& e) { errors.push_back(e); }, nullptr,
                             [&](const std::vector<uint8_t>& d) { bytes = d; });
  // Both replies have content, so a non-empty result means that its handler has run.
  ASSERT_TRUE(RunFramesUntil([&] { return !text.empty() && !bytes.empty(); }));
  EXPECT_EQ(text, "new in this build");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(DownloadMgrTest, FailedOneShotReportsAndDeliversNothing) {
  ConsoleCapture console;
  std::vector<std::string> errors;
  int delivered = 0;
  auto onError = [&](const std::string& e) { errors.push_back(e); };
  DownloadMgr::DownloadText(server->Url("/missing.txt"), onError, [&](const std::string&) { ++delivered; });
  DownloadMgr::DownloadTexture(server->Url("/missing.png"), dataDir + "/new/icon.png", onError,
                               [&](std::shared_ptr<const engine::Texture>) { ++delivered; });
  ASSERT_TRUE(RunFramesUntil([&] { return errors.size() == 2; }));
  // Gives a late delivery or a second report the chance to show up before the counts are checked.
  Frames(2);
  // The two downloads may fail in either order; the texts are equal, so the order does not matter
  // here.
  EXPECT_EQ(errors[0], "HTTP/1.1 404 Not Found");
  EXPECT_EQ(errors[1], "HTTP/1.1 404 Not Found");
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(console.Count(engine::LogType::Error), 2u);
  // The folder is missing at the start, so its absence shows that a failed download makes no
  // folders.
  EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/new"));
}

TEST_F(DownloadMgrTest, TextureIsHandedOverThenSavedOverALongerFile) {
  const std::string path = dataDir + "/icons/icon.png";
  engine::fs::CreateDirectories(dataDir + "/icons");
  // Three times the picture's length, so a save that did not cut the old file short would leave a
  // tail of x bytes.
  WriteFile(path, std::string(png.size() * 3, 'x'));
  std::shared_ptr<const engine::Texture> got;
  std::string fileWhenHandedOver;
  DownloadMgr::DownloadTexture(server->Url("/icon.png"), path, nullptr, [&](std::shared_ptr<const engine::Texture> t) {
    got = t;
    fileWhenHandedOver = ReadFile(path);
  });
  ASSERT_TRUE(RunFramesUntil([&] { return got != nullptr; }));
  EXPECT_EQ(got->width, 6);
  EXPECT_EQ(got->height, 2);
  EXPECT_EQ(fileWhenHandedOver.size(), png.size() * 3);  // saved after the handler
  // No frame runs between the handler and this read, so the save must finish within the frame that
  // called the handler.
  EXPECT_EQ(ReadFile(path), png);
}

TEST_F(DownloadMgrTest, ThrowingTextureHandlerLeavesTheFileUnwritten) {
  ConsoleCapture console;
  bool called = false;
  DownloadMgr::DownloadTexture(server->Url("/icon.png"), dataDir + "/icon.png", nullptr,
                               [&](std::shared_ptr<const engine::Texture>) {
                                 called = true;
                                 // The exception must end up in the log without escaping the frame
                                 // loop, and the save that would follow the handler must not
                                 // happen.
                                 throw std::runtime_error("handler failed");
                               });
  ASSERT_TRUE(RunFramesUntil([&] { return called; }));
  Frames(2);
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/icon.png"));
  EXPECT_TRUE(console.Contains("handler failed", engine::LogType::Exception));
}

}  // namespace
}  // namespace skyloft::testing
