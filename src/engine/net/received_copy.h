// The copy of received bytes from libcurl's buffer into a body block.
//
// memcpy of a few kilobytes and more uses the processor's string-move
// instruction, and on some processors (measured on AMD EPYC: 1.6 GB/s instead
// of 25-35 GB/s) that instruction slows down more than tenfold when the
// destination lies 1 to 63 bytes above the source modulo the 4 KiB page: each
// store seems to alias the loads just behind it. Where libcurl's buffer and
// the block land relative to each other depends on the allocator (a buffer
// mapped on its own starts 16 bytes into a page, one carved from the heap
// anywhere), so a download could run at a fraction of its speed for reasons
// far from it. The copy checks the distance and, in that one case, goes in
// pieces short enough for memcpy's vector loop, which has no such cliff: below
// 2 KiB, the least size at which the C library turns to the string move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

// Copies n bytes from src to dst; the two do not overlap.
inline void CopyReceived(void* dst, const void* src, size_t n) {
  constexpr uintptr_t kPage = 4096;
  constexpr uintptr_t kAliasedBelow = 64;
  constexpr size_t kPiece = 2016;
  const uintptr_t distance = (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) & (kPage - 1);
  if (distance == 0 || distance >= kAliasedBelow || n <= kPiece) {
    std::memcpy(dst, src, n);
    return;
  }
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  while (n > 0) {
    const size_t k = n < kPiece ? n : kPiece;
    std::memcpy(d, s, k);
    d += k;
    s += k;
    n -= k;
  }
}

}  // namespace engine
