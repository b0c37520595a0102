// The copy of received bytes into a body block: every relative alignment of
// source and destination (the aliased ones go in pieces) copies exactly the
// bytes asked for and nothing around them.
#include "engine/net/received_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace skyloft::testing {
namespace {

TEST(ReceivedCopy, CopiesExactlyTheBytesAtEveryDistance) {
  constexpr size_t kPage = 4096;
  constexpr size_t kMax = 40000;
  // Page-aligned arenas, so that the offsets below fix the distance modulo
  // the page. aligned_alloc wants a size that is a whole number of pages.
  auto page = [](size_t n) {
    const size_t whole = (n + kPage - 1) / kPage * kPage;
    return std::unique_ptr<uint8_t, decltype(&std::free)>(static_cast<uint8_t*>(std::aligned_alloc(kPage, whole)),
                                                          &std::free);
  };
  auto src = page(kMax + 2 * kPage);
  auto dst = page(kMax + 2 * kPage);
  for (size_t i = 0; i < kMax + 2 * kPage; ++i) src.get()[i] = static_cast<uint8_t>(i * 131 + 7);

  struct Case {
    size_t srcOffset, dstOffset, size;
  };
  const Case cases[] = {
      {0, 0, 16384},           // same place in the page
      {16, 32, 16384},         // 16 above: the aliased case, in pieces
      {0, 1, 2017},            // 1 above, just over one piece
      {100, 163, 12345},       // 63 above, the last aliased distance
      {100, 164, 12345},       // 64 above: one memcpy again
      {4080, 16, 16384 + 7},   // 32 above across the page boundary
      {16, 0, 16384},          // below the source: not aliased
      {8, 40, 2016},           // aliased, exactly one piece
      {8, 40, 0},              // nothing
      {3, 5, kMax},            // long, odd offsets
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "src +" << c.srcOffset << ", dst +" << c.dstOffset << ", " << c.size);
    std::vector<uint8_t> before(kMax + 2 * kPage, 0xEE);
    std::copy(before.begin(), before.end(), dst.get());
    engine::CopyReceived(dst.get() + c.dstOffset, src.get() + c.srcOffset, c.size);
    for (size_t i = 0; i < kMax + 2 * kPage; ++i) {
      const bool inside = i >= c.dstOffset && i < c.dstOffset + c.size;
      const uint8_t want = inside ? src.get()[c.srcOffset + (i - c.dstOffset)] : 0xEE;
      ASSERT_EQ(dst.get()[i], want) << "at byte " << i;
    }
  }
}

}  // namespace
}  // namespace skyloft::testing
