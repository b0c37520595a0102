// The fetch tool as a person runs it: a process that downloads, pauses on
// Ctrl-C with status 130, and resumes when run again.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "download/download_recorder.h"
#include "sim/content/content_server.h"
#include "support/engine_test.h"
#include "support/misbehaving_replies.h"
#include "support/scripted_http_server.h"
#include "support/silent_server.h"

namespace skyloft::testing {
namespace {

struct Fetch {
  pid_t pid = -1;
  std::string outPath, errPath;

  Fetch(const std::vector<std::string>& args, const std::string& dir) {
    outPath = dir + "/fetch.out";
    errPath = dir + "/fetch.err";
    pid = ::fork();
    if (pid == 0) {
      int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::string exe = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer";
      std::vector<char*> argv{exe.data(), const_cast<char*>("fetch")};
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

class FetchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("skyloft-fetch");
    std::filesystem::create_directories(dir + "/served");
    file = RandomBytes(2u << 20, 5);
    WriteFile(dir + "/served/env.apk", file);
  }
  void TearDown() override { RemoveTree(dir); }
  std::unique_ptr<sim::ContentServer> Serve(int64_t rate) {
    sim::ContentServerOptions options;
    options.root = dir + "/served";
    options.rate = rate;
    auto s = std::make_unique<sim::ContentServer>(options);
    s->Start();
    return s;
  }
  std::string dir, file;
};

TEST_F(FetchCommandTest, CtrlCPausesWith130AndTheNextRunResumes) {
  auto server = Serve(1 << 20);  // two seconds for the file
  const std::string url = server->BaseUrl() + "/env.apk";
  const std::string target = dir + "/out/env.apk";
  std::filesystem::create_directories(dir + "/out");
  Fetch first({url, target}, dir);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline &&
         !(std::filesystem::exists(target) && std::filesystem::file_size(target) > 100000)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(first.pid, SIGINT);
  EXPECT_EQ(first.Wait(), 130);
  const std::string partial = ReadFile(target);
  EXPECT_GT(partial.size(), 100000u);
  EXPECT_LT(partial.size(), file.size());
  EXPECT_TRUE(partial == file.substr(0, partial.size()));
  EXPECT_NE(ReadFile(first.outPath).find("paused"), std::string::npos);

  server = Serve(0);
  Fetch second({server->BaseUrl() + "/env.apk", target}, dir);
  EXPECT_EQ(second.Wait(), 0) << ReadFile(second.errPath);
  EXPECT_TRUE(ReadFile(target) == file);
  // Not a terminal: plain progress lines, then the result.
  const std::string out = ReadFile(second.outPath);
  EXPECT_NE(out.find("100.0%"), std::string::npos) << out;
  EXPECT_NE(out.find("saved " + target), std::string::npos) << out;
}

TEST_F(FetchCommandTest, FailurePrintsTheErrorWithStatus1) {
  auto server = Serve(0);
  Fetch f({server->BaseUrl() + "/missing.apk", dir + "/missing.apk"}, dir);
  EXPECT_EQ(f.Wait(), 1);
  EXPECT_EQ(ReadFile(f.errPath),
            "skyloft-installer fetch: " + server->BaseUrl() + "/missing.apk: HTTP/1.1 404 Not Found\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.apk"));
}

// A reply that is not the server's file fails with its reason; nothing is
// said to be saved.
TEST_F(FetchCommandTest, AReplyThatIsNotTheFileFailsWithItsReasonAndIsNeverSaved) {
  for (const auto& c : MisbehavingReplyCases(file, file, "env.apk")) {
    if (c.finalError.empty() || !c.failures.empty()) continue;
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server(CountingScript(c.script));
    Fetch f({server.Url("/env.apk"), dir + "/env.apk"}, dir);
    EXPECT_EQ(f.Wait(), 1);
    const std::string err = ReadFile(f.errPath);
    EXPECT_NE(err.find(c.finalError), std::string::npos) << err;
    EXPECT_EQ(ReadFile(f.outPath).find("saved"), std::string::npos) << ReadFile(f.outPath);
    EXPECT_TRUE(file.compare(0, ReadFile(dir + "/env.apk").size(), ReadFile(dir + "/env.apk")) == 0);
  }
}

TEST_F(FetchCommandTest, ASilentServerFailsAfterTheTimeout) {
  SilentServer silent;
  Fetch f({silent.Url("/env.apk"), dir + "/env.apk", "--timeout", "0.3"}, dir);
  EXPECT_EQ(f.Wait(), 1);
  EXPECT_EQ(ReadFile(f.errPath), "skyloft-installer fetch: " + silent.Url("/env.apk") + ": no data from " +
                                     silent.Address() + " for 0.3 s\n");

  Fetch bad({silent.Url("/env.apk"), dir + "/env.apk", "--timeout", "soon"}, dir);
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(ReadFile(bad.errPath).find("--timeout needs a number of seconds"), std::string::npos);
}

TEST_F(FetchCommandTest, WrongArgumentsAreAUsageError) {
  Fetch f({"only-a-url"}, dir);
  EXPECT_EQ(f.Wait(), 2);
  EXPECT_NE(ReadFile(f.errPath).find("usage: skyloft-installer fetch URL FILE"), std::string::npos);
}

}  // namespace
}  // namespace skyloft::testing
