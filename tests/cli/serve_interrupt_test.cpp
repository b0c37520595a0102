// Ctrl-C ends `serve`, with the status of an interrupted command.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/engine_test.h"

namespace {

TEST(ServeInterrupt, CtrlCStopsTheServerWithStatus130) {
  const std::string dir = skyloft::testing::MakeTempDir("skyloft-serve-int");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::string exe = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer";
    ::execl(exe.c_str(), exe.c_str(), "serve", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line says it serves: from then on it waits for the signal.
  FILE* in = ::fdopen(out[0], "r");
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_EQ(std::string(line).rfind("serving " + dir + " on http://127.0.0.1:", 0), 0u) << line;
  ::kill(pid, SIGINT);
  int st = 0;
  ::waitpid(pid, &st, 0);
  std::fclose(in);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 130);
  skyloft::testing::RemoveTree(dir);
}

}  // namespace
