// The file writer that download runs hand their bytes to.
#include "engine/io/background_file_writer.h"

#include <gtest/gtest.h>

#include "download/download_recorder.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

// Drives the background writer against real paths and checks what reaches the disk, what stays
// queued and what error is kept. Since writing goes on behind the caller, the tests look at the
// file or the queue after Close or Flush, or after a call that must not queue at all.
TEST(BackgroundFileWriterTest, WritesQueuedBytesInOrderAtTheSeekPosition) {
  std::string dir = MakeTempDir("skyloft-writer");
  const std::string path = dir + "/f.bin";
  WriteFile(path, "0123456789");
  const std::string bytes = RandomBytes(3u << 20, 9);
  auto owner = std::make_shared<std::string>(bytes);
  {
    engine::BackgroundFileWriter w;
    w.Open(path);
    EXPECT_EQ(w.Length(), 10);
    w.Seek(4);
    // Many small pieces of one owner, queued faster than they are written.
    for (size_t off = 0; off < bytes.size(); off += 4096) {
      // 3 MiB splits evenly into 768 pieces of 4096 bytes, so the min matters only if the size
      // above is changed.
      w.Write(owner, reinterpret_cast<const uint8_t*>(owner->data()) + off, std::min<size_t>(4096, bytes.size() - off));
    }
    owner.reset();  // the queue keeps the bytes alive
    w.Close();
    EXPECT_EQ(w.Pending(), 0u);
    EXPECT_EQ(w.Error(), "");
  }
  EXPECT_TRUE(ReadFile(path) == "0123" + bytes);
  RemoveTree(dir);
}

TEST(BackgroundFileWriterTest, AFailedWriteIsKeptAndLaterBytesAreDropped) {
  engine::BackgroundFileWriter w;
  // On Linux this device opens normally and fails each write with ENOSPC, so the error must come
  // from the writing, not from Open.
  w.Open("/dev/full");
  auto owner = std::make_shared<std::string>(1 << 16, 'x');
  for (int i = 0; i < 8; ++i) w.Write(owner, reinterpret_cast<const uint8_t*>(owner->data()), owner->size());
  w.Flush();
  EXPECT_EQ(w.Pending(), 0u);
  EXPECT_EQ(w.Error(), "cannot write /dev/full: No space left on device");
  // The error is already set, so this piece must not be queued: Pending is 0 without another
  // Flush.
  w.Write(owner, reinterpret_cast<const uint8_t*>(owner->data()), owner->size());
  EXPECT_EQ(w.Pending(), 0u);
  w.Close();
}

TEST(BackgroundFileWriterTest, ASecondWriterOfOneFileIsRefused) {
  std::string dir = MakeTempDir("skyloft-writer");
  engine::BackgroundFileWriter a, b;
  a.Open(dir + "/f.bin");
  EXPECT_THROW(b.Open(dir + "/f.bin"), std::runtime_error);
  a.Close();
  EXPECT_NO_THROW(b.Open(dir + "/f.bin"));
  b.Close();
  RemoveTree(dir);
}

}  // namespace
}  // namespace skyloft::testing
