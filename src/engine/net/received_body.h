// The body of a web request as far as it has arrived, kept in blocks that the
// transfer fills and the reader drops once it has taken their bytes. A
// ReceivedBody is a snapshot: the bytes it shows stay valid while it lives,
// even when the transfer goes on or the reader drops them meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace engine {

// A block's bytes start on a page of their own, whatever the allocator's
// policy: byte k of a block then sits at the same place in its page as byte k
// of the file it is written to, which keeps the copies in and out of it off
// the slow relative alignments (see received_copy.h).
struct BodyBlock {
  static constexpr size_t kCapacity = 1 << 20;
  static constexpr std::align_val_t kAlignment{4096};
  struct Release {
    void operator()(uint8_t* p) const { ::operator delete[](p, kAlignment); }
  };
  std::unique_ptr<uint8_t[], Release> data{static_cast<uint8_t*>(::operator new[](kCapacity, kAlignment))};
  size_t size = 0;  // bytes filled; only grows while the block is in use
};

class ReceivedBody {
 public:
  // Bytes received since the transfer began (dropped ones included).
  int64_t Length() const { return end_; }
  // Offset of the first byte still held; everything before it was dropped.
  int64_t HeldFrom() const { return begin_; }

  // Calls fn(data, size) for the held bytes from `offset` to Length(), in
  // order. Offsets before HeldFrom() are not available: they start at
  // HeldFrom() instead.
  template <typename F>
  void ForEachFrom(int64_t offset, F&& fn) const {
    int64_t pos = begin_;
    for (const auto& piece : pieces_) {
      const int64_t pieceEnd = pos + static_cast<int64_t>(piece.size);
      if (pieceEnd > offset) {
        const size_t skip = offset > pos ? static_cast<size_t>(offset - pos) : 0;
        fn(piece.block->data.get() + piece.from + skip, piece.size - skip);
      }
      pos = pieceEnd;
    }
  }

  // As ForEachFrom, with an owner that keeps each piece's bytes alive after
  // this snapshot is gone: fn(owner, data, size).
  template <typename F>
  void ForEachOwnedFrom(int64_t offset, F&& fn) const {
    int64_t pos = begin_;
    for (const auto& piece : pieces_) {
      const int64_t pieceEnd = pos + static_cast<int64_t>(piece.size);
      if (pieceEnd > offset) {
        const size_t skip = offset > pos ? static_cast<size_t>(offset - pos) : 0;
        fn(std::shared_ptr<const void>(piece.block), piece.block->data.get() + piece.from + skip, piece.size - skip);
      }
      pos = pieceEnd;
    }
  }

  // The held bytes from `offset` on, copied.
  std::vector<uint8_t> CopyFrom(int64_t offset) const {
    std::vector<uint8_t> out;
    if (offset < end_) out.reserve(static_cast<size_t>(end_ - (offset > begin_ ? offset : begin_)));
    ForEachFrom(offset, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
  }

 private:
  friend class WebRequest;
  struct Piece {
    std::shared_ptr<const BodyBlock> block;
    size_t from;
    size_t size;
  };
  std::vector<Piece> pieces_;
  int64_t begin_ = 0;
  int64_t end_ = 0;
};

}  // namespace engine
