// Making a buffer's pages on a worker, a window ahead of its filler.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/memory/pages.h"
#include "engine/memory/pages_ahead.h"

namespace {

using engine::PagesAhead;

constexpr size_t kMiB = size_t(1) << 20;

// A fresh mapping, so every page starts unmade.
struct Mapping {
  explicit Mapping(size_t bytes) : size(bytes) {
    data = static_cast<char*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~Mapping() { ::munmap(data, size); }
  char* data;
  size_t size;
};

// Waits (up to a few seconds) until the worker has made `bytes`.
bool MadeAtLeast(const PagesAhead& ahead, size_t bytes) {
  for (int i = 0; i < 2000 && ahead.made() < bytes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return ahead.made() >= bytes;
}

// The buffer starts off a page boundary, as a vector's room does: every
// step stays on whole pages.
TEST(PagesAheadTest, MakesPagesAWindowAheadOfTheFillerAndNoFurther) {
  Mapping mapping(80 * kMiB);
  ASSERT_NE(mapping.data, MAP_FAILED);
  constexpr size_t kOffset = 1000;
  char* buffer = mapping.data + kOffset;
  const size_t page = engine::PageSize();
  // Made: from the first whole page up to the last page boundary within the
  // window past what is filled.
  auto madeFor = [&](size_t filled) { return (kOffset + filled + 8 * kMiB) / page * page - page; };
  PagesAhead ahead(buffer, 64 * kMiB, 8 * kMiB);
  // Nothing filled yet: the window alone is made.
  ASSERT_TRUE(MadeAtLeast(ahead, madeFor(0)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ahead.made(), madeFor(0));
  // The filler moves on, by steps of any size; the worker follows.
  for (size_t filled : {3 * kMiB + 17, 20 * kMiB + 5000, 40 * kMiB + 1}) {
    std::memset(buffer, 1, filled);
    ahead.Filled(filled);
    ASSERT_TRUE(MadeAtLeast(ahead, madeFor(filled))) << filled;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ahead.made(), madeFor(40 * kMiB + 1));
  // Pages the worker made hold zeros, and what the filler wrote stays.
  EXPECT_EQ(buffer[40 * kMiB + 12345], 0);
  EXPECT_EQ(buffer[39 * kMiB], 1);
}

TEST(PagesAheadTest, StopsWhenDestroyedWhileWaitingAndMakesNothingOfATinyBuffer) {
  Mapping buffer(32 * kMiB);
  ASSERT_NE(buffer.data, MAP_FAILED);
  {
    PagesAhead ahead(buffer.data, buffer.size, 4 * kMiB);
    ASSERT_TRUE(MadeAtLeast(ahead, 4 * kMiB));
  }  // the worker waits for the filler here: the end must not hang
  PagesAhead tiny(buffer.data + 10, 100);  // no whole page inside
  EXPECT_EQ(tiny.made(), 0u);
}

}  // namespace
