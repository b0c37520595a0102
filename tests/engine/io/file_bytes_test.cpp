// Reading a whole file into uncleared memory (what loaders use) gives the
// same bytes and the same errors as reading it into a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/file_system.h"
#include "support/engine_test.h"

namespace {

class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = skyloft::testing::MakeTempDir("skyloft-file-bytes"); }
  void TearDown() override { skyloft::testing::RemoveTree(dir); }
  std::string dir;
};

TEST_F(FileBytesTest, HoldsExactlyTheFilesBytes) {
  struct Case {
    const char* what;
    size_t size;
  };
  for (const Case& c : {Case{"empty", 0}, Case{"one byte", 1}, Case{"with zero bytes inside", 300},
                        Case{"larger than one read step", 3 * 65536 + 17}}) {
    std::vector<uint8_t> content(c.size);
    for (size_t i = 0; i < c.size; ++i) content[i] = static_cast<uint8_t>(i * 31 % 251);
    const std::string path = dir + "/file.bin";
    engine::fs::WriteAllBytes(path, content);
    engine::fs::FileBytes bytes = engine::fs::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), c.size) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()), content) << c.what;
    EXPECT_EQ(engine::fs::ReadAllBytes(path), content) << c.what;
  }
}

TEST_F(FileBytesTest, ReadsWhatAFileWithoutALengthYields) {
  // A file the system gives no length for is read in growing steps.
  engine::fs::FileBytes bytes = engine::fs::ReadFileBytes("/proc/self/status");
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_NE(text.find("Name:"), std::string::npos);
}

TEST_F(FileBytesTest, AMissingFileOrAFolderFailsAsReadAllBytesDoes) {
  for (const std::string& path : {dir + "/missing.bin", dir}) {
    std::string expected;
    try {
      engine::fs::ReadAllBytes(path);
    } catch (const std::runtime_error& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty()) << path;
    try {
      engine::fs::ReadFileBytes(path);
      ADD_FAILURE() << path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

}  // namespace
