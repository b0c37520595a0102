// The fetch tool as a person runs it: a process that downloads, pauses on
// Ctrl-C with status 130, and resumes when run again.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "download/download_recorder.h"
#include "download/server_reply.h"
#include "engine/net/web_request.h"
#include "sim/content/content_server.h"
#include "support/engine_test.h"
#include "support/misbehaving_replies.h"
#include "support/scripted_http_server.h"
#include "support/silent_server.h"

namespace skyloft::testing {
namespace {

// Runs the installer's fetch command as a real child process, so the tests can signal it and read
// its exit status and output. The constructor returns right after the fork, while the child is
// still running; Wait then blocks until it ends and reaps it, so call it once per Fetch. Both
// streams go to fixed file names in dir, which the child truncates: read one run's output before
// starting another in the same folder.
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
      // execv needs the closing null pointer. It returns only on failure, and _exit then ends the
      // child with 127 instead of letting it run on as a second copy of the test program.
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
  }
  // Follows the shell's convention for signals: a child killed by SIGINT (2) gives 128 + 2 = 130,
  // the same number as one that exits with 130 itself.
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
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMu);
      log.push_back(line);
    };
    auto s = std::make_unique<sim::ContentServer>(options);
    s->Start();
    return s;
  }
  // The content server's GET lines ("GET /env.apk 206 (Range: ...)").
  std::vector<std::string> Gets() {
    std::lock_guard lock(logMu);
    std::vector<std::string> gets;
    for (auto& l : log) {
      if (l.rfind("GET ", 0) == 0) gets.push_back(l);
    }
    return gets;
  }
  void ClearLog() {
    std::lock_guard lock(logMu);
    log.clear();
  }
  std::string dir, file;
  std::mutex logMu;
  std::vector<std::string> log;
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
  EXPECT_NE(ReadFile(first.errPath).find("paused"), std::string::npos);

  server = Serve(0);
  Fetch second({server->BaseUrl() + "/env.apk", target}, dir);
  EXPECT_EQ(second.Wait(), 0) << ReadFile(second.errPath);
  EXPECT_TRUE(ReadFile(target) == file);
  // Not a terminal: plain progress lines, then the result, on standard
  // error; nothing on standard output.
  EXPECT_EQ(ReadFile(second.outPath), "");
  const std::string out = ReadFile(second.errPath);
  EXPECT_NE(out.find("100.0%"), std::string::npos) << out;
  EXPECT_NE(out.find("saved " + target), std::string::npos) << out;
}

TEST_F(FetchCommandTest, FailurePrintsTheErrorWithStatus1) {
  auto server = Serve(0);
  Fetch f({server->BaseUrl() + "/missing.apk", dir + "/missing.apk"}, dir);
  EXPECT_EQ(f.Wait(), 1);
  // Compares the whole of stderr, so one extra line of diagnostics fails the test.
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

// What an existing FILE becomes: only a partial file of this download (the
// server's validator beside it) is resumed; --continue trusts any shorter
// file by its length, as wget -c does; anything else is replaced, as curl
// does. A finished FILE has no validator beside it.
TEST_F(FetchCommandTest, AnExistingFileIsResumedOnlyWhenKnownToBeAPartOfThisDownload) {
  auto server = Serve(0);
  const std::string url = server->BaseUrl() + "/env.apk";
  const std::string target = dir + "/env.apk";
  auto head = engine::WebRequest::Head(url);
  head->Send();
  for (int i = 0; i < 2000 && !head->IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(head->IsDone());
  const std::string validator = MyFramework::ValidatorOf(*head);
  ASSERT_FALSE(validator.empty());
  struct Case {
    std::string name;
    std::string onDisk;
    std::string stored;  // empty: no validator beside the file
    std::vector<std::string> flags;
    std::string range;   // of the GET
  };
  const std::string start = file.substr(0, 500);
  for (const Case& c : {Case{"unrelated shorter file: replaced", std::string(500, '\0'), "", {}, "bytes=0-"},
                        Case{"unrelated file as long: replaced", std::string(file.size(), 'x'), "", {}, "bytes=0-"},
                        Case{"partial with the server's validator: resumed", start, validator, {}, "bytes=500-"},
                        Case{"partial of another version: replaced", start, "\"other\"", {"-c"}, "bytes=0-"},
                        Case{"--continue: resumed by length", start, "", {"--continue"}, "bytes=500-"},
                        Case{"-c: resumed by length", start, "", {"-c"}, "bytes=500-"}}) {
    SCOPED_TRACE(c.name);
    WriteFile(target, c.onDisk);
    if (c.stored.empty()) std::filesystem::remove(target + ".validator");
    else WriteFile(target + ".validator", c.stored);
    ClearLog();
    std::vector<std::string> args = c.flags;
    args.push_back(url);
    args.push_back(target);
    Fetch f(args, dir);
    EXPECT_EQ(f.Wait(), 0) << ReadFile(f.errPath);
    EXPECT_TRUE(ReadFile(target) == file);
    auto gets = Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_NE(gets[0].find("(Range: " + c.range), std::string::npos) << gets[0];
    EXPECT_FALSE(std::filesystem::exists(target + ".validator"));
  }
}

// `fetch URL -` writes the body to standard output and everything else to
// standard error; -q leaves only errors; a Ctrl-C keeps nothing.
TEST_F(FetchCommandTest, StandardOutputAndQuiet) {
  auto fast = Serve(0);
  {
    Fetch f({fast->BaseUrl() + "/env.apk", "-"}, dir);
    EXPECT_EQ(f.Wait(), 0) << ReadFile(f.errPath);
    EXPECT_TRUE(ReadFile(f.outPath) == file);
    EXPECT_NE(ReadFile(f.errPath).find("wrote 2.0 MiB to standard output"), std::string::npos) << ReadFile(f.errPath);
    EXPECT_FALSE(std::filesystem::exists(dir + "/-"));
  }
  for (const std::string quiet : {"-q", "--quiet"}) {
    Fetch ok({quiet, fast->BaseUrl() + "/env.apk", dir + "/q.apk"}, dir);
    EXPECT_EQ(ok.Wait(), 0);
    EXPECT_EQ(ReadFile(ok.errPath), "");
    EXPECT_EQ(ReadFile(ok.outPath), "");
    EXPECT_TRUE(ReadFile(dir + "/q.apk") == file);
    Fetch bad({quiet, fast->BaseUrl() + "/missing.apk", dir + "/missing.apk"}, dir);
    EXPECT_EQ(bad.Wait(), 1);
    EXPECT_NE(ReadFile(bad.errPath).find("404 Not Found"), std::string::npos);
  }
  auto slow = Serve(1 << 20);
  Fetch interrupted({slow->BaseUrl() + "/env.apk", "-"}, dir);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && std::filesystem::file_size(interrupted.outPath) < 100000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(interrupted.pid, SIGINT);
  EXPECT_EQ(interrupted.Wait(), 130);
  EXPECT_NE(ReadFile(interrupted.errPath).find("interrupted: nothing kept"), std::string::npos)
      << ReadFile(interrupted.errPath);
  EXPECT_FALSE(std::filesystem::exists(dir + "/-"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/-.validator"));
}

// Every request says which program asks; a transfer that brings nothing for
// a while shows "stalled"; a refused connection says so.
TEST_F(FetchCommandTest, UserAgentStalledAndARefusedConnection) {
  ScriptedHttpServer server([&](const ScriptedHttpServer::Request& r) {
    if (r.method == "HEAD") {
      return ScriptedHttpServer::Reply{
          StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(file.size()), "ETag: \"v1\""}), ""};
    }
    ScriptedHttpServer::Reply reply{
        StatusHead("HTTP/1.1 206 Partial Content",
                   {"Content-Length: " + std::to_string(file.size()), "ETag: \"v1\"",
                    "Content-Range: bytes 0-" + std::to_string(file.size() - 1) + "/" + std::to_string(file.size())}),
        file};
    reply.holdAfter = 1000;
    return reply;
  });
  Fetch f({server.Url("/env.apk"), dir + "/env.apk"}, dir);
  // Long enough for the progress lines to say it.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  server.Release();
  EXPECT_EQ(f.Wait(), 0) << ReadFile(f.errPath);
  EXPECT_NE(ReadFile(f.errPath).find("stalled"), std::string::npos) << ReadFile(f.errPath);
  for (const auto& r : server.Requests()) {
    EXPECT_EQ(r.Header("user-agent"), std::string("skyloft-installer/") + SKYLOFT_VERSION) << r.method;
  }

  int port;
  {
    ScriptedHttpServer closed([](const ScriptedHttpServer::Request&) { return ScriptedHttpServer::Reply{}; });
    port = closed.Port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/env.apk";
  Fetch refused({url, dir + "/refused.apk"}, dir);
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_EQ(ReadFile(refused.errPath), "skyloft-installer fetch: " + url + ": cannot connect to 127.0.0.1:" +
                                           std::to_string(port) + ": Connection refused\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/refused.apk"));
}

TEST_F(FetchCommandTest, ASilentServerFailsAfterTheTimeout) {
  SilentServer silent;
  Fetch f({silent.Url("/env.apk"), dir + "/env.apk", "--timeout", "0.3"}, dir);
  EXPECT_EQ(f.Wait(), 1);
  EXPECT_EQ(ReadFile(f.errPath), "skyloft-installer fetch: " + silent.Url("/env.apk") + ": no data from " +
                                     silent.Address() + " for 0.3 s\n");

  // A value that is not a number ends with 2, like other wrong arguments; 1 is for a download that
  // failed.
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
