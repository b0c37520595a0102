// Resumable downloads against real servers: the content server and nginx.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "download/download_recorder.h"
#include "download/server_reply.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"
#include "sim/content/content_server.h"
#include "support/engine_test.h"
#include "support/nginx_server.h"

namespace skyloft::testing {
namespace {

enum class ServerKind { Content, Nginx };

// Large enough that a pause noticed one step after the first bytes still
// leaves the file partial (a run holds at most ~33 MiB between its steps).
constexpr size_t kBigSize = 96u << 20;
constexpr size_t kSmallSize = 3u << 20;

class ServedFolder {
 public:
  ServedFolder() {
    root = MakeTempDir("skyloft-served");
    small = RandomBytes(kSmallSize, 1);
    big = RandomBytes(kBigSize, 2);
    std::filesystem::create_directories(root + "/packages");
    WriteFile(root + "/packages/small.apk", small);
    WriteFile(root + "/packages/big.apk", big);
    WriteFile(root + "/packages/empty.apk", "");
  }
  ~ServedFolder() { RemoveTree(root); }
  std::string root, small, big;
};

class DownloadTaskServerTest : public EngineTest, public ::testing::WithParamInterface<ServerKind> {
 protected:
  static void SetUpTestSuite() { folder_ = new ServedFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    EngineTest::SetUp();
    if (GetParam() == ServerKind::Content) {
      sim::ContentServerOptions options;
      options.root = folder_->root;
      content_ = std::make_unique<sim::ContentServer>(options);
      content_->Start();
      base_ = content_->BaseUrl();
    } else {
      nginx_ = std::make_unique<NginxServer>(folder_->root);
      nginx_->Start();
      base_ = nginx_->BaseUrl();
    }
  }
  void TearDown() override {
    content_.reset();
    nginx_.reset();
    EngineTest::TearDown();
  }

  std::string Url(const std::string& name) const { return base_ + "/packages/" + name; }

  static ServedFolder* folder_;
  std::unique_ptr<sim::ContentServer> content_;
  std::unique_ptr<NginxServer> nginx_;
  std::string base_;
  DownloadRecorder rec;
};

ServedFolder* DownloadTaskServerTest::folder_ = nullptr;

void ExpectReportsBelowOne(const DownloadRecorder& rec) {
  for (size_t i = 0; i < rec.progress.size(); ++i) {
    EXPECT_LT(rec.progress[i].value, 1.0f) << "report " << i;
    if (i > 0) {
      EXPECT_GE(rec.progress[i].value, rec.progress[i - 1].value) << "report " << i;
    }
  }
}

TEST_P(DownloadTaskServerTest, FreshDownloadCreatesFolderAndFile) {
  std::string path = dataDir + "/a/b/small.apk";
  auto task = rec.Make(Url("small.apk"), path);
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  Frames(3);
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(rec.Outcomes(), 1);
  EXPECT_EQ(ReadFile(path), folder_->small);
  ASSERT_FALSE(rec.progress.empty());
  EXPECT_EQ(rec.progress.front().value, 0.0f);
  ExpectReportsBelowOne(rec);
  EXPECT_FALSE(task->IsRunning());
}

TEST_P(DownloadTaskServerTest, ResumesAfterPauseToTheSameBytes) {
  std::string path = dataDir + "/big.apk";
  auto task = rec.Make(Url("big.apk"), path);
  // Pause as soon as some bytes are on disk.
  task->progressHandler = [&](float p) {
    rec.progress.push_back({engine::FrameLoop::Main().FrameCount(), p});
    if (p > 0) task->Pause();
  };
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  ASSERT_EQ(rec.pauses, 1);
  EXPECT_EQ(rec.completions, 0);
  const int64_t partial = engine::fs::FileLength(path);
  EXPECT_GT(partial, 0);
  EXPECT_LT(partial, static_cast<int64_t>(kBigSize));
  EXPECT_EQ(ReadFile(path), folder_->big.substr(0, partial));

  task->progressHandler = [&](float p) { rec.progress.push_back({engine::FrameLoop::Main().FrameCount(), p}); };
  rec.progress.clear();
  task->Continue();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.completions == 1; })) << (rec.errors.empty() ? std::string() : rec.errors[0]) << " errors, " << rec.progress.size() << " reports, last " << (rec.progress.empty() ? -1.0f : rec.progress.back().value);
  EXPECT_EQ(rec.pauses, 1);
  EXPECT_TRUE(rec.errors.empty());
  ASSERT_FALSE(rec.progress.empty());
  // The new run starts from the bytes on disk.
  EXPECT_FLOAT_EQ(rec.progress.front().value, static_cast<float>(partial) / static_cast<float>(kBigSize));
  ExpectReportsBelowOne(rec);
  EXPECT_TRUE(ReadFile(path) == folder_->big);
}

TEST_P(DownloadTaskServerTest, BytesReachTheDiskBetweenFrames) {
  // The file is many times the body a run lets the network hold, yet once
  // the first bytes are placed, the rest is written while no frame runs: the
  // bytes do not wait for the next step.
  std::string path = dataDir + "/big.apk";
  auto length = [&] {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? int64_t{-1} : static_cast<int64_t>(n);
  };
  auto task = rec.Make(Url("big.apk"), path);
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return length() > 0 || rec.Ended(); }));
  ASSERT_FALSE(rec.Ended());
  const int64_t framesBefore = engine::FrameLoop::Main().FrameCount();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (length() < static_cast<int64_t>(kBigSize) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(engine::FrameLoop::Main().FrameCount(), framesBefore);
  ASSERT_EQ(length(), static_cast<int64_t>(kBigSize));
  // The writer may still be between its last write and counting it.
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(rec.Outcomes(), 1);
  EXPECT_TRUE(ReadFile(path) == folder_->big);
}

// The start of the file left by an earlier run is resumed only when the
// validator stored beside it is the server's: without one, nothing says the
// bytes are of this file, and it is downloaded from byte 0.
TEST_P(DownloadTaskServerTest, ResumesAFileLeftByAnEarlierRunOnlyWithTheServersValidator) {
  auto head = engine::WebRequest::Head(Url("small.apk"));
  head->Send();
  ASSERT_TRUE(RunFramesUntil([&] { return head->IsDone(); }));
  const std::string validator = MyFramework::ValidatorOf(*head);
  ASSERT_FALSE(validator.empty());
  const size_t have = kSmallSize / 3;
  struct Case {
    std::string name;
    std::optional<std::string> stored;
    float firstReport;
  };
  for (const Case& c : {Case{"server's validator: resumed", validator,
                             static_cast<float>(have) / static_cast<float>(kSmallSize)},
                        Case{"no validator: from byte 0", std::nullopt, 0.0f}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dataDir + "/small.apk";
    WriteFile(path, folder_->small.substr(0, have));
    if (c.stored) WriteFile(path + ".validator", *c.stored);
    else std::filesystem::remove(path + ".validator");
    DownloadRecorder r;
    auto task = r.Make(Url("small.apk"), path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_FLOAT_EQ(r.progress.front().value, c.firstReport);
    EXPECT_TRUE(ReadFile(path) == folder_->small);
  }
}

// A file exactly as long as the server's with no stored validator (left by
// builds that kept none) counts complete; one longer than the server's is of
// another file and is downloaded again from byte 0.
TEST_P(DownloadTaskServerTest, CompleteFileIsKeptAndALongerOneDownloadedAgain) {
  for (const std::string extra : {"", "trailing bytes"}) {
    SCOPED_TRACE("extra: '" + extra + "'");
    DownloadRecorder r;
    std::string path = dataDir + "/done" + std::to_string(extra.size()) + ".apk";
    WriteFile(path, folder_->small + extra);
    auto task = r.Make(Url("small.apk"), path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    Frames(2);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.Outcomes(), 1);
    EXPECT_EQ(r.progress.empty(), extra.empty());
    EXPECT_TRUE(ReadFile(path) == folder_->small);
  }
}

// The validator of the server's file is stored beside the partial one; bytes
// of another version of the file (another stored validator) are replaced.
TEST_P(DownloadTaskServerTest, PartialFileOfAnotherVersionIsDownloadedAgain) {
  const std::string path = dataDir + "/small.apk";
  const std::string validatorFile = path + ".validator";
  struct Case {
    std::string name;
    std::string partial;
    std::optional<std::string> storedValidator;
  };
  std::string other(kSmallSize / 2, 'x');
  for (const Case& c : {Case{"other version, shorter", other, "\"another-version\""},
                        Case{"other version, as long", std::string(kSmallSize, 'y'), "\"another-version\""},
                        Case{"same version resumes", folder_->small.substr(0, kSmallSize / 2), std::nullopt}}) {
    SCOPED_TRACE(c.name);
    DownloadRecorder r;
    WriteFile(path, c.partial);
    if (c.storedValidator) WriteFile(validatorFile, *c.storedValidator);
    else std::filesystem::remove(validatorFile);
    auto task = r.Make(Url("small.apk"), path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(ReadFile(path) == folder_->small);
    // The server's validator is what is stored now, and a later run finds
    // the file complete without a request for its bytes.
    ASSERT_TRUE(std::filesystem::exists(validatorFile));
    EXPECT_NE(ReadFile(validatorFile), "\"another-version\"");
    EXPECT_NE(ReadFile(validatorFile).rfind("W/", 0), 0u);
    DownloadRecorder again;
    auto second = again.Make(Url("small.apk"), path);
    second->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return again.Ended(); }));
    EXPECT_EQ(again.completions, 1);
    EXPECT_TRUE(again.progress.empty());
  }
}

TEST_P(DownloadTaskServerTest, RemoteLengthZeroMakesAnEmptyFile) {
  std::string path = dataDir + "/empty.apk";
  auto task = rec.Make(Url("empty.apk"), path);
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  EXPECT_TRUE(rec.progress.empty());
  ASSERT_TRUE(engine::fs::FileExists(path));
  EXPECT_EQ(engine::fs::FileLength(path), 0);
}

TEST_P(DownloadTaskServerTest, NotFoundOnHeadReportsTheStatusLineAndTouchesNoFile) {
  ConsoleCapture console;
  std::string path = dataDir + "/new/missing.apk";
  auto task = rec.Make(Url("missing.apk"), path);
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  Frames(2);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "HTTP/1.1 404 Not Found");
  EXPECT_EQ(rec.Outcomes(), 1);
  EXPECT_TRUE(console.Contains("HTTP/1.1 404 Not Found", engine::LogType::Error));
  EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/new"));
}

INSTANTIATE_TEST_SUITE_P(Servers, DownloadTaskServerTest, ::testing::Values(ServerKind::Content, ServerKind::Nginx),
                         [](const auto& info) { return info.param == ServerKind::Content ? "ContentServer" : "Nginx"; });

}  // namespace
}  // namespace skyloft::testing
