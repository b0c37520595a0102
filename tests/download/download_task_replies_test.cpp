// Replies that are not the server's file, against the download task: each
// case of the misbehaving servers' table ends with the server's bytes in the
// file, or with a failure that says what came and no byte of it on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/download_recorder.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"
#include "support/misbehaving_replies.h"
#include "support/scripted_http_server.h"

namespace skyloft::testing {
namespace {

class DownloadTaskRepliesTest : public EngineTest {};

bool IsPrefixOf(const std::string& bytes, const std::string& of) { return of.compare(0, bytes.size(), bytes) == 0; }

TEST_F(DownloadTaskRepliesTest, OnlyTheServersFileIsWritten) {
  const std::string file = RandomBytes(3000, 11), changed = RandomBytes(2500, 12);
  int index = 0;
  auto check = [&](const MisbehavingReplyCase& c) {
    ScriptedHttpServer server(CountingScript(c.script));
    const std::string folder = dataDir + "/" + std::to_string(index++);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/pkg.apk";
    if (c.partial) {
      WriteFile(path, *c.partial);
      WriteFile(path + ".validator", kFirstVersion);
    }
    DownloadRecorder r;
    auto task = r.Make(server.Url("/pkg.apk"), path);
    // Whatever a run ends with, the file holds the start of a version of
    // the server's file and nothing else.
    auto expectOnlyServerBytes = [&] {
      const std::string kept = engine::fs::FileExists(path) ? ReadFile(path) : std::string();
      EXPECT_TRUE(IsPrefixOf(kept, file) || IsPrefixOf(kept, changed) || IsPrefixOf(kept, c.result))
          << kept.size() << " bytes kept";
    };
    for (size_t run = 0; run < c.failures.size(); ++run) {
      task->Start();
      ASSERT_TRUE(RunFramesUntil([&] { return r.Outcomes() == static_cast<int>(run) + 1; }));
      ASSERT_EQ(r.errors.size(), run + 1);
      EXPECT_NE(r.errors[run].find(c.failures[run]), std::string::npos) << r.errors[run];
      expectOnlyServerBytes();
    }
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Outcomes() == static_cast<int>(c.failures.size()) + 1; }));
    Frames(2);
    EXPECT_EQ(r.Outcomes(), static_cast<int>(c.failures.size()) + 1);
    expectOnlyServerBytes();
    if (!c.finalError.empty()) {
      ASSERT_EQ(r.errors.size(), c.failures.size() + 1);
      EXPECT_NE(r.errors.back().find(c.finalError), std::string::npos) << r.errors.back();
    } else {
      EXPECT_EQ(r.completions, 1) << (r.errors.empty() ? "" : r.errors.back());
      EXPECT_TRUE(ReadFile(path) == c.result) << ReadFile(path).size() << " bytes";
    }
  };
  for (const auto& c : MisbehavingReplyCases(file, changed, "pkg.apk")) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// A server that refuses HEAD is asked for the first byte instead, and that
// byte alone: the length comes from its Content-Range.
TEST_F(DownloadTaskRepliesTest, ARefusedHeadIsFollowedByARequestForTheFirstByte) {
  const std::string file = RandomBytes(3000, 11);
  for (const auto& c : MisbehavingReplyCases(file, file, "pkg.apk")) {
    if (c.name != "refuses HEAD") continue;
    ScriptedHttpServer server(CountingScript(c.script));
    DownloadRecorder r;
    auto task = r.Make(server.Url("/pkg.apk"), dataDir + "/pkg.apk");
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Header("range"), "bytes=0-0");
    EXPECT_EQ(requests[2].Header("range"), "bytes=0-3000");
    EXPECT_EQ(requests[2].Header("if-range"), kFirstVersion);
    EXPECT_EQ(task->ContentLength(), 3000);
  }
}

}  // namespace
}  // namespace skyloft::testing
