// A pipe for tests of code that watches or waits on a file descriptor: one
// byte written or read at a time, the writer closable to hang the reader up.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

namespace skyloft::testing {

struct TestPipe {
  TestPipe() { EXPECT_EQ(pipe(fds), 0); }
  ~TestPipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  void Write() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  void Read() {
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
  int Reader() const { return fds[0]; }

  int fds[2] = {-1, -1};
};

}  // namespace skyloft::testing
