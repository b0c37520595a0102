// Writing a whole file over whatever was there: the file ends with exactly
// the new bytes whether it was absent, longer, shorter or of the same length,
// devices take the bytes, and failures say what failed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace {

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-file-write"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  std::string dir;
};

std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 31 + static_cast<size_t>(seed)) % 251);
  return v;
}

TEST_F(FileWriteTest, LeavesExactlyTheNewBytes) {
  struct Case {
    const char* what;
    long before;  // -1: no file yet
    size_t after;
  };
  for (const Case& c : {Case{"new file", -1, 1000}, Case{"longer file cut short", 300000, 1000},
                        Case{"shorter file grown", 1000, 300000}, Case{"same length", 4096, 4096},
                        Case{"emptied", 5000, 0}, Case{"empty new file", -1, 0}}) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/file.bin";
    std::remove(path.c_str());
    if (c.before >= 0) engine::fs::WriteAllBytes(path, Pattern(static_cast<size_t>(c.before), 1));
    const auto want = Pattern(c.after, 2);
    engine::fs::WriteAllBytes(path, want);
    EXPECT_EQ(engine::fs::ReadAllBytes(path), want);
  }
}

TEST_F(FileWriteTest, TextsAndDevices) {
  const std::string path = dir + "/note.txt";
  engine::fs::WriteAllText(path, "a longer first text\n");
  engine::fs::WriteAllText(path, "short\n");
  EXPECT_EQ(engine::fs::ReadAllText(path), "short\n");
  // A device is written to, never cut.
  EXPECT_NO_THROW(engine::fs::WriteAllText("/dev/null", "gone\n"));
}

TEST_F(FileWriteTest, FailuresNameWhatFailed) {
  EXPECT_THROW(
      {
        try {
          engine::fs::WriteAllText(dir, "x");
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "cannot open " + dir + ": Is a directory");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(
      {
        try {
          engine::fs::WriteAllText("/dev/full", "x");
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
